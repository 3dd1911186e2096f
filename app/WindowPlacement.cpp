#include "app/WindowPlacement.h"

#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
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
    if (fitted == frame)
        return;
    // The frame's margins stay as they are; the client area follows the frame.
    const QRect client = window->geometry();
    window->setGeometry(client.translated(fitted.topLeft() - frame.topLeft())
                            .adjusted(0, 0, fitted.width() - frame.width(),
                                      fitted.height() - frame.height()));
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
    if (watched != Window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show: {
        if (!Restored) {
            Restored = true;
            Restore();
        }
        FitOnScreen(Window);
        Shown = Window->geometry();
        Settling = true;
        MovedByProgram = false;
        // A dialog with no place of its own centres itself over its parent right after this.
        CentringItself = qobject_cast<QDialog*>(Window) && !Window->testAttribute(Qt::WA_Moved);
        QPointer<WindowPlacement> self(this);
        QTimer::singleShot(SettleMs, this, [self] {
            if (self)
                self->Settled();
        });
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        // The window manager's placing and framing come from the window system.
        if (Settling && !event->spontaneous()) {
            if (CentringItself && event->type() == QEvent::Move) {
                CentringItself = false;
                Shown = Window->geometry();
            } else {
                MovedByProgram = true;
            }
        }
        break;
    case QEvent::Hide:
        Settling = false;
        if (Restored)
            Remember();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::Settled()
{
    if (!Settling || !Window->isVisible())
        return;
    Settling = false;
    // The frame is known by now: keep the title bar reachable.
    FitOnScreen(Window);
    if (!MovedByProgram)
        Shown = Window->geometry();
}

void WindowPlacement::Restore()
{
    if (Name.isEmpty() || IniFileName.isEmpty())
        return;
    const QRect r = Parse(IniFile(IniFileName).ReadString(Section, Name, QString()));
    if (r.isValid())
        Window->setGeometry(r);
}

void WindowPlacement::Remember()
{
    if (Name.isEmpty() || IniFileName.isEmpty())
        return;
    const QRect client = Window->geometry();
    // Only what the user did is written, so a glance at a window leaves the file as it was.
    if (client == Shown)
        return;
    Shown = client;
    const QString text = QStringLiteral("%1,%2,%3,%4")
                             .arg(client.x())
                             .arg(client.y())
                             .arg(client.width())
                             .arg(client.height());
    IniFile ini(IniFileName);
    if (ini.ReadString(Section, Name, QString()) == text)
        return;
    ini.WriteString(Section, Name, text);
    ini.Save(); // a settings file that cannot be written costs only the placement
}
