#pragma once
#include <QString>
#include <functional>

class QWidget;

// Shows the errors that reach the user: a critical message box captioned with the application
// title, the program going on. Every handler runs its body through Run().
class ErrorBox {
public:
    using Presenter = std::function<void(QWidget* parent, const QString& text)>;

    // The message with "." appended unless it already ends in a character at or below '.'.
    static QString MessageText(const QString& message);
    static void Show(QWidget* parent, const QString& message);
    // Runs body; a UserError (or any other exception) is shown and false returned.
    static bool Run(QWidget* parent, const std::function<void()>& body);
    // Replaces the message box (tests); an empty presenter restores it.
    static void SetPresenter(Presenter presenter);

    // A yes/no question before something the user may not mean; true for yes.
    using Asker = std::function<bool(QWidget* parent, const QString& question)>;
    static bool Ask(QWidget* parent, const QString& question);
    // Replaces the question box (tests); an empty asker restores it.
    static void SetAsker(Asker asker);
};
