#pragma once
#include "plan/TRunResult.h"

#include <QString>

// The files a person reads after a run, in one folder: the HTML report (its plots beside it),
// the same as PDF, and the motion samples as CSV. Named after the unit and the moment the run
// started, so a unit tested again never overwrites its earlier report. Needs a QGuiApplication.
class TReportFolder {
public:
    struct Files {
        QString Html;
        QString Pdf;
        QString Csv;
    };
    // Where the files of run go in folder ("SN7_20260504-080000.html", ...).
    static Files Names(const QString& folder, const RunResult& run);
    // Writes all three (the folder made when missing); false with *why naming the files that
    // could not be written. *files holds the names either way.
    static bool Write(const QString& folder, const RunResult& run, Files* files, QString* why);
};
