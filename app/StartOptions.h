#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for: the simulated node in place of a real one, and the
// settings file (default: beside the executable).
struct StartOptions {
    bool Simulate = false;
    QString IniFile;

    // args without the program name. Throws UserError for "--ini" without a path or an
    // option it does not know.
    static StartOptions Parse(const QStringList& args, const QString& defaultIni);
};
