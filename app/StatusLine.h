#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// The status bar's line: the message of the last operation in a place of its own, never cut
// (it wraps onto a second line rather), and the link state in the room left, elided, with the
// full text in its tooltip. A failure stays until the next operation ends; a passing note
// goes after a few seconds.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int NoteMs = 5000;
    // How the link hears its node, in colour: green, amber, red; None leaves the text plain.
    enum class Health { None, Hearing, Silent, Lost };

    explicit StatusLine(QWidget* parent = nullptr);

    // As wide as the status bar leaves it, as high as the message needs.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The link state as given (the label may show it elided).
    void SetLinkText(const QString& text);
    QString LinkText() const { return LinkFull; }
    // What the link label is for beyond its text ("click to reconnect").
    void SetLinkHint(const QString& hint);
    // The link's colour, and beside it how long ago the node was last heard (age; its tooltip
    // names the moment).
    void SetLinkHealth(Health health, const QString& age, const QString& ageTip);
    Health LinkHealth() const { return HealthShown; }
    QLabel* AgeLabel() const { return Age; }
    QLabel* LinkLabel() const { return Link; }
    QLabel* MessageLabel() const { return Message; }

    // A failure, kept until the next operation ends or another message replaces it.
    void ShowFailure(const QString& text);
    // A passing note.
    void ShowNote(const QString& text);
    // An operation ended well: an earlier failure is no longer true.
    void ClearFailure();
    QString MessageText() const { return MessageFull; }
    bool ShowsFailure() const { return Failure; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetMessage(const QString& text, bool failure);
    // Gives the message its full width (wrapping when the line cannot hold it) and the link
    // state what is left.
    void Arrange();

    QLabel* Message = nullptr;
    QLabel* Link = nullptr;
    QLabel* Age = nullptr;
    Health HealthShown = Health::None;
    int AgeWidth = 0;
    QTimer* NoteTimer = nullptr;
    QString LinkFull;
    QString LinkHint;
    QString MessageFull;
    bool Failure = false;
    int Height = 0;
};
