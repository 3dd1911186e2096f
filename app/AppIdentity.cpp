/*
 * Sets the name that ErrorBox reads back when no display name is set.
 */
#include "app/AppIdentity.h"

#include <QApplication>

void AppIdentity::Apply()
{
    QApplication::setApplicationName(QStringLiteral("Veldrin"));
}
