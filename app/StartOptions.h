#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for: the simulated node in place of a real one, the
// settings file (default: beside the executable) and the language of the windows.
struct StartOptions {
    bool Simulate = false;
    QString IniFile;
    QString Language; // zh, en or system; empty leaves it to the settings file
    bool Help = false;

    static QString Usage();

    // args without the program name. Throws UserError for "--ini" without a path, "--lang"
    // without zh, en or system, or an option it does not know; "--help" or "-h" wins over
    // everything after it.
    static StartOptions Parse(const QStringList& args, const QString& defaultIni);
};
