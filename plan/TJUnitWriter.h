#pragma once
#include "plan/TRunResult.h"

#include <QByteArray>
#include <QString>

// A run as JUnit XML: one testsuite, one testcase a step; a failure or error carries the
// measured values against their limits, as CI dashboards and line systems read them.
class TJUnitWriter {
public:
    static QByteArray ToXml(const RunResult& run);
    // Written whole or not at all; false with the reason in *why.
    static bool Save(const QString& path, const RunResult& run, QString* why);
};
