#include "app/ErrorBox.h"
#include "settings/Convert.h"

#include <QApplication>
#include <QMessageBox>

namespace {
ErrorBox::Presenter& CurrentPresenter()
{
    static ErrorBox::Presenter presenter;
    return presenter;
}

ErrorBox::Asker& CurrentAsker()
{
    static ErrorBox::Asker asker;
    return asker;
}

QString Title()
{
    const QString title = QApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Veldrin") : title;
}
}

QString ErrorBox::MessageText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() <= u'.')
        return message;
    return message + QLatin1Char('.');
}

void ErrorBox::Show(QWidget* parent, const QString& message)
{
    const QString text = MessageText(message);
    if (CurrentPresenter()) {
        CurrentPresenter()(parent, text);
        return;
    }
    QMessageBox::critical(parent, Title(), text);
}

bool ErrorBox::Run(QWidget* parent, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const UserError& e) {
        Show(parent, e.Message());
    } catch (const std::exception& e) {
        Show(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Not one of ours: shown as an error with an empty message.
        Show(parent, QString());
    }
    return false;
}

void ErrorBox::SetPresenter(Presenter presenter)
{
    CurrentPresenter() = std::move(presenter);
}

bool ErrorBox::Ask(QWidget* parent, const QString& question)
{
    if (CurrentAsker())
        return CurrentAsker()(parent, question);
    // What is asked is out of the ordinary: Enter, or a key held too long, answers no.
    return QMessageBox::question(parent, Title(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

void ErrorBox::SetAsker(Asker asker)
{
    CurrentAsker() = std::move(asker);
}
