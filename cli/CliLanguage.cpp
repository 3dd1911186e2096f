#include "cli/CliLanguage.h"

#include <QTranslator>

QString CliLanguage::Resolve(const QString& option, const QString& localeName)
{
    if (!option.isEmpty())
        return option;
    return localeName.startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
}

bool CliLanguage::Install(QCoreApplication& app, const QString& language)
{
    // Chinese turns the command line's texts; English turns the core's status texts.
    const QString catalogue = language == QLatin1String("zh") ? QStringLiteral("veldrin_cli_zh")
                                                               : QStringLiteral("veldrin_en");
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/%1.qm").arg(catalogue))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
