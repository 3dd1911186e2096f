// The start-up bench's second yardstick: the main window's form alone, with the windows' font
// and style and nothing behind it (no settings, node, link or other window). It shows what
// building and painting that one form costs in Qt, beside the hello-world and VeldrinE.
// Like them it prints "painted" and ends once its window painted.
#include "app/AppFont.h"
#include "app/AppStyle.h"
#include "app/FirstPaintProbe.h"
#include "ui_TMainForm.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppStyle::Apply(app, nullptr);
    QApplication::setFont(AppFont::Font());
    QMainWindow window;
    window.setFont(AppFont::Font());
    Ui::TMainForm form;
    form.setupUi(&window);
    FirstPaintProbe::Watch(&window);
    window.show();
    return app.exec();
}
