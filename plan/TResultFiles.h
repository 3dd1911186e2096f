#pragma once
#include "plan/TRunResult.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <map>

// What the result files share: whole-file writes, a measured value against its limits as one
// line, and the raw motion samples as CSV.
class TResultFiles {
    Q_DECLARE_TR_FUNCTIONS(TResultFiles)
public:
    // Written whole (the folder made when missing) or not at all; false with *why.
    static bool Write(const QString& path, const QByteArray& data, QString* why);
    // An HTML report and its pictures as PNG files beside it, by their file names.
    static bool WriteHtml(const QString& path, const QString& html, const std::map<QString, QImage>& pictures,
                          QString* why);
    // "rise[1]: measured 480 ms, limit ≤ 700 ms: pass", or "...: measured 0.2 A, no limit" for
    // a value recorded without limits (in the chosen language)
    static QString MeasureLine(const MeasureResult& m);
    // The name a measured quantity goes by in reports.
    static QString QuantityName(const MeasureResult& m);
    // step,name,time_s,setpoint_pct,position_pct: every report of the motion steps.
    static QByteArray MotionCsv(const RunResult& run);
};
