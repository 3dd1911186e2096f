#include "app/AppLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString AppLanguage::Resolve(const QString& option, const QString& setting,
                             const QString& localeName)
{
    const QString chosen = option.isEmpty() ? setting.trimmed().toLower() : option;
    if (chosen == QLatin1String("en"))
        return chosen;
    if (chosen == QLatin1String("system"))
        return localeName.startsWith(QLatin1String("zh")) ? QStringLiteral("zh")
                                                          : QStringLiteral("en");
    // zh, nothing, or a value this version does not know.
    return QStringLiteral("zh");
}

bool AppLanguage::Install(QCoreApplication& app, const QString& language)
{
    if (language == QLatin1String("zh")) {
        // Qt's own words (file dialogs, the buttons of message boxes) from Qt's catalogue when
        // the system has it; without it they stay English.
        auto* qt = new QTranslator(&app);
        if (qt->load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
        else
            delete qt;
        return true;
    }
    // Lives as long as the application; a second call replaces nothing, it adds a catalogue.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/veldrin_%1.qm").arg(language))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
