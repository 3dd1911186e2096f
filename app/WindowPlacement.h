#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

// Keeps a window on its screen and, for a resizable window, remembers where the user left it:
// `[Window]` in the settings file holds "<name>=x,y,width,height", the window's client area
// (what setGeometry takes back, so the window reopens exactly there whatever its frame).
// Written only when the window was moved or resized while shown, not for a glance at it.
// Installed on the window as an event filter; it lives as long as the window.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // name empty: only kept on the screen, nothing remembered.
    WindowPlacement(QWidget* window, QString iniFileName, QString name);

    // frame moved (and shrunk if it must) to lie inside available.
    static QRect Fitted(QRect frame, const QRect& available);
    // Moves window so its frame lies on the available area of its screen.
    static void FitOnScreen(QWidget* window);
    // "x,y,w,h" read back; an invalid rect for anything else.
    static QRect Parse(const QString& text);

    // Where a window goes beside anchor (frames, in screen coordinates): to its right, left,
    // below or above, as large as it wants (want) where there is room, else smaller but no
    // smaller than least. Where there is no such room with the anchor where it is, the anchor
    // is moved toward a side or a corner of the screen to make it. nullopt: the screen holds no
    // such room at all.
    struct Beside {
        QRect Frame;
        QPoint AnchorAt; // the anchor's frame's new top left (its own, when it stays)
    };
    static std::optional<Beside> BesidePlace(const QRect& anchor, QSize want, QSize least, const QRect& available);
    // A window with no place of its own remembered opens beside anchor, not over it.
    void PlaceBeside(QWidget* anchor) { Anchor = anchor; }

    // How long after showing the window manager may still place and frame the window; what
    // it does meanwhile is not the user's doing.
    static constexpr int SettleMs = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();
    void MoveBeside();
    void Settled();
    void Remember();

    QWidget* Window;
    QString IniFileName;
    QString Name;
    bool Restored = false;
    QRect Shown;          // the client area as placed at the last showing
    bool Settling = false;
    bool MovedByProgram = false; // while settling: a move or resize that was no window manager's
    bool CentringItself = false; // a dialog about to centre itself over its parent
    QPointer<QWidget> Anchor;
};
