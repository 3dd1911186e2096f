#pragma once
#include <QCoreApplication>
#include <QString>

// The command line's language. Its own messages are written in English (CliLanguage::tr, with a
// Chinese catalogue); the node's status texts come from the core in Chinese (with the windows'
// English catalogue). One choice switches both, so a line never mixes the two languages.
class CliLanguage {
    Q_DECLARE_TR_FUNCTIONS(CliLanguage)
public:
    // "zh" or "en": --lang when given, else the locale's language of messages (Chinese for
    // zh, zh_CN, zh-TW, ...).
    static QString Resolve(const QString& option, const QString& localeName);
    // Loads the catalogue that turns the other language's texts into language; false when it
    // is missing (the texts then stay as written).
    static bool Install(QCoreApplication& app, const QString& language);
};
