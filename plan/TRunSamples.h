#pragma once
#include "plan/TRunResult.h"

#include <QByteArray>
#include <QString>

// The samples behind every measured value of a run, in a file of their own, so an auditor can
// compute each value again: for each step its measured values, and for a motion or reports
// step every report (arrival, position) and set-point (when it went out, the last report its
// figures took) on one clock, with the interval, band and window the figures depend on.
class TRunSamples {
public:
    // The file's content (JSON, described in cli/README-cli.md).
    static QByteArray Json(const RunResult& run);
    // Where runs keep their samples: "samples" in the data folder of the results.
    static QString Folder();
    // Writes the samples to folder/RUN-ID.json and names the file in run.SamplesFile; false
    // with *why when it could not be written (run.SamplesFile stays empty).
    static bool Keep(RunResult& run, const QString& folder, QString* why);
};
