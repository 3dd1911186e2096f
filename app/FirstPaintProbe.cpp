/*
 * Reports the first paint of a window and quits. The filter that Watch() installs sees the first
 * Paint event, sets Done and queues the output and the exit, while the event itself still reaches
 * the window.
 */
#include "app/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

bool FirstPaintProbe::Requested()
{
    return !qEnvironmentVariableIsEmpty("VELDRINE_EXIT_AFTER_PAINT");
}

void FirstPaintProbe::Watch(QWidget* window)
{
    window->installEventFilter(new FirstPaintProbe(window));
}

bool FirstPaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !Done) {
        // Set at once, so a second paint before the queued exit adds no second line.
        Done = true;
        // Queued, so the paint this event starts is finished first.
        QTimer::singleShot(0, qApp, [] {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    return QObject::eventFilter(watched, event);
}
