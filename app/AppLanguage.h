#pragma once
#include <QString>

class QCoreApplication;

// The language of the windows. Chinese is the source language and needs no catalogue of ours
// (Qt's own words come from Qt's catalogue); English comes from the catalogue compiled into the
// program.
class AppLanguage {
public:
    // "zh" or "en": the command line's choice over the settings file's, "system" following the
    // locale (Chinese for a Chinese locale, English otherwise), Chinese when neither says.
    static QString Resolve(const QString& option, const QString& setting,
                           const QString& localeName);
    // Loads the catalogue for language into app; false when it cannot be loaded (the windows
    // then stay Chinese).
    static bool Install(QCoreApplication& app, const QString& language);
};
