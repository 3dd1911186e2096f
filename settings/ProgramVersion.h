#pragma once
#include <QString>

// The tool's version, as its package and the window's caption carry it.
QString ProgramVersion();
// "PROGRAM VERSION" and a line on the licence, as --version prints it.
QString VersionText(const QString& program);
