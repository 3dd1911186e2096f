#include "app/SetpointGuard.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

SetpointGuard::SetpointGuard(QObject* parent) : QObject(parent)
{
}

void SetpointGuard::Protect(QWidget* control)
{
    // With wheel focus the wheel itself would hand the control the focus it is checked for.
    if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

bool SetpointGuard::LeftByUser(const QFocusEvent& event)
{
    switch (event.reason()) {
    case Qt::ActiveWindowFocusReason: // another application or window took over
    case Qt::PopupFocusReason:        // a context menu or drop-down opened
        return false;
    default:
        return true;
    }
}

bool SetpointGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && !widget->hasFocus()) {
            event->accept(); // taken here, so it does not scroll a parent either
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
