// The start-up bench's yardstick: a Qt Widgets hello-world whose window, like VeldrinE's
// under VELDRINE_EXIT_AFTER_PAINT, prints "painted" and ends the program once it painted.
#include "app/FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hello, world"));
    FirstPaintProbe::Watch(&label);
    label.show();
    return app.exec();
}
