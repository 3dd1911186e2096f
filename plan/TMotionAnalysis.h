#pragma once
#include "plan/TPlanNode.h"

#include <optional>
#include <vector>

// Figures of one set-point change from the reports that followed it. Times are measured from
// the moment the set-point went out; overshoot is in percent of the step, errors in percent
// of travel (the position's own unit).
struct StepFigures {
    double StartPct = 0;                  // where the position stood before the change
    double TargetPct = 0;
    std::optional<double> RiseMs;         // 10 % to 90 % of the step
    std::optional<double> ReachMs;        // first report within the band
    std::optional<double> SettlingMs;     // from when on every report stays within the band
    double OvershootPct = 0;              // beyond the target, 0 when it never passed it
    std::optional<double> FinalErrorPct;  // |last report - target|
    std::optional<double> SteadyErrorPct; // |mean of the last tenth of the reports - target|
    int Reports = 0;
};

// Interval figures of a run of reports.
struct ReportFigures {
    int Reports = 0;
    std::optional<double> MeanIntervalMs;
    std::optional<double> JitterMs; // standard deviation of the intervals
    int Missing = 0;                // intervals of the span without their report
};

class TMotionAnalysis {
public:
    // reports: those after the set-point went out at startUs, up to the end of the dwell.
    // startPct: the position before (the last report before startUs).
    static StepFigures Step(const std::vector<PositionReport>& reports, int64_t startUs,
                            double startPct, double targetPct, double bandPct);
    // nominalMs: the interval asked for; durationMs: how long reports were taken.
    static ReportFigures Reports(const std::vector<PositionReport>& reports, double nominalMs,
                                 double durationMs);
};
