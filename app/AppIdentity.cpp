#include "app/AppIdentity.h"

#include "app/AppIcon.h"

#include <QApplication>

void AppIdentity::Apply()
{
    QApplication::setApplicationName(QStringLiteral("Veldrin"));
    // The desktop's task bar finds the menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.veldrin.VeldrinE"));
    QApplication::setWindowIcon(AppIcon::Icon());
}
