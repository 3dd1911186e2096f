#pragma once
#include <QObject>

class QFocusEvent;
class QWidget;

// Keeps set-points from going out that the user never confirmed: a wheel turned over a
// control that does not have the keyboard focus is swallowed, and a field left because the
// window lost its activation or a popup opened does not count as the user leaving it.
class SetpointGuard : public QObject {
    Q_OBJECT
public:
    explicit SetpointGuard(QObject* parent = nullptr);

    // The wheel moves control only once the user has given it the focus.
    void Protect(QWidget* control);
    // True when the focus went elsewhere by the user's act inside the window.
    static bool LeftByUser(const QFocusEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
