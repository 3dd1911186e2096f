#pragma once
#include <QCoreApplication>
#include <QString>

// The plan layer's texts (verdicts, reports, refusals) are Chinese; English comes from a
// catalogue of their own.
class PlanLanguage {
public:
    // Loads the English catalogue for language "en"; "zh" needs none. False when it is missing.
    static bool Install(QCoreApplication& app, const QString& language);
};
