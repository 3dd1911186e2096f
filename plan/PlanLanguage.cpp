#include "plan/PlanLanguage.h"

#include <QTranslator>

bool PlanLanguage::Install(QCoreApplication& app, const QString& language)
{
    if (language != QLatin1String("en"))
        return true;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/veldrin_plan_en.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
