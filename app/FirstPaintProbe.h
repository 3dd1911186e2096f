#pragma once
#include <QObject>

class QWidget;

// For the start-up bench: once the watched window has painted for the first time, prints
// "painted" on stdout and ends the program. Only used when VELDRINE_EXIT_AFTER_PAINT is set.
class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    static bool Requested();
    // Watches window; the probe is its child.
    static void Watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintProbe(QObject* parent) : QObject(parent) {}
    bool Done = false;
};
