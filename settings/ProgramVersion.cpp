#include "settings/ProgramVersion.h"

QString ProgramVersion()
{
    return QStringLiteral(VELDRIN_VERSION);
}

QString VersionText(const QString& program)
{
    return program + u' ' + ProgramVersion()
           + QStringLiteral("\nService tool for the Veldrin PWM positioner.\n");
}
