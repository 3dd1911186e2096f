#include "app/WindowPlacement.h"

#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace {
const QString Section = QStringLiteral("Window");
}

WindowPlacement::WindowPlacement(QWidget* window, QString iniFileName, QString name)
    : QObject(window), Window(window), IniFileName(std::move(iniFileName)), Name(std::move(name))
{
    window->installEventFilter(this);
    // Quitting leaves the other windows open until they are destroyed.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (Window->isVisible())
            Remember();
    });
}

QRect WindowPlacement::Fitted(QRect frame, const QRect& available)
{
    if (!available.isValid())
        return frame;
    frame.setWidth(qMin(frame.width(), available.width()));
    frame.setHeight(qMin(frame.height(), available.height()));
    frame.moveLeft(qBound(available.left(), frame.left(), available.right() - frame.width() + 1));
    frame.moveTop(qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1));
    return frame;
}

void WindowPlacement::FitOnScreen(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = Fitted(frame, screen->availableGeometry());
    if (fitted.size() != frame.size())
        window->resize(window->size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}

QRect WindowPlacement::Parse(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect r(v[0], v[1], v[2], v[3]);
    return r.width() > 0 && r.height() > 0 ? r : QRect();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Window) {
        if (event->type() == QEvent::Show && !Restored) {
            Restored = true;
            Restore();
            FitOnScreen(Window);
        } else if (event->type() == QEvent::Hide && Restored) {
            Remember();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::Restore()
{
    if (Name.isEmpty() || IniFileName.isEmpty())
        return;
    const QRect r = Parse(IniFile(IniFileName).ReadString(Section, Name, QString()));
    if (!r.isValid())
        return;
    Window->resize(r.size());
    Window->move(r.topLeft());
}

void WindowPlacement::Remember()
{
    if (Name.isEmpty() || IniFileName.isEmpty())
        return;
    const QRect frame = Window->frameGeometry();
    const QString text = QStringLiteral("%1,%2,%3,%4")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(Window->width())
                             .arg(Window->height());
    IniFile ini(IniFileName);
    // Only a change is written, so a glance at a window leaves the file as it was.
    if (ini.ReadString(Section, Name, QString()) == text)
        return;
    ini.WriteString(Section, Name, text);
    ini.Save(); // a settings file that cannot be written costs only the placement
}
