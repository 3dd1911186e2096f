#pragma once
#include "plan/TRunResult.h"

#include <QByteArray>
#include <QString>

// A run as JUnit XML: one testsuite (its timestamp with the UTC offset, the machine's host
// name), one testcase a step; every measured value with its verdict, in the failure or error
// of a step that did not pass and in system-out of one that did, as CI dashboards and line
// systems read them.
class TJUnitWriter {
public:
    static QByteArray ToXml(const RunResult& run);
    // Written whole or not at all; false with the reason in *why.
    static bool Save(const QString& path, const RunResult& run, QString* why);
};
