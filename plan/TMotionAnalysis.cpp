#include "plan/TMotionAnalysis.h"

#include <algorithm>
#include <cmath>

StepFigures TMotionAnalysis::Step(const std::vector<PositionReport>& reports, int64_t startUs,
                                  double startPct, double targetPct, double bandPct)
{
    StepFigures f;
    f.StartPct = startPct;
    f.TargetPct = targetPct;
    f.Reports = int(reports.size());
    if (reports.empty())
        return f;
    const double step = targetPct - startPct;
    const double dir = step >= 0 ? 1.0 : -1.0;
    auto ms = [&](const PositionReport& r) { return double(r.TimeUs - startUs) / 1000.0; };
    // Progress along the step: 0 where it started, 1 at the target.
    auto progress = [&](const PositionReport& r) { return step == 0 ? 1.0 : (r.Percent - startPct) / step; };

    std::optional<double> t10, t90;
    double furthest = 0;
    for (const PositionReport& r : reports) {
        if (!t10 && progress(r) >= 0.1)
            t10 = ms(r);
        if (!t90 && progress(r) >= 0.9)
            t90 = ms(r);
        if (!f.ReachMs && std::abs(r.Percent - targetPct) <= bandPct)
            f.ReachMs = ms(r);
        furthest = std::max(furthest, dir * (r.Percent - targetPct));
    }
    if (t10 && t90 && std::abs(step) > 0)
        f.RiseMs = *t90 - *t10;
    if (std::abs(step) > 0)
        f.OvershootPct = 100.0 * furthest / std::abs(step);

    // Settled from the report after the last one outside the band; never when the last is out.
    const auto lastOut = std::find_if(reports.rbegin(), reports.rend(), [&](const PositionReport& r) {
        return std::abs(r.Percent - targetPct) > bandPct;
    });
    if (lastOut == reports.rbegin())
        f.SettlingMs.reset();
    else if (lastOut == reports.rend())
        f.SettlingMs = ms(reports.front());
    else
        f.SettlingMs = ms(*std::prev(lastOut));

    f.FinalErrorPct = std::abs(reports.back().Percent - targetPct);
    const size_t tail = std::max<size_t>(1, reports.size() / 10);
    double sum = 0;
    for (size_t i = reports.size() - tail; i < reports.size(); ++i)
        sum += reports[i].Percent;
    f.SteadyErrorPct = std::abs(sum / double(tail) - targetPct);
    return f;
}

ReportFigures TMotionAnalysis::Reports(const std::vector<PositionReport>& reports, double nominalMs,
                                       double durationMs)
{
    ReportFigures f;
    f.Reports = int(reports.size());
    if (reports.size() < 2) {
        // None or one: every interval of the time is missing.
        f.Missing = std::max(0, int(durationMs / nominalMs) - f.Reports);
        return f;
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < reports.size(); ++i)
        gaps.push_back(double(reports[i].TimeUs - reports[i - 1].TimeUs) / 1000.0);
    double sum = 0;
    for (double g : gaps)
        sum += g;
    // Counted from the span rather than from each gap: reports taken late in a bunch (a busy
    // reader) are late, not missing.
    f.Missing = std::max(0, int(std::lround(sum / nominalMs)) + 1 - f.Reports);
    const double mean = sum / double(gaps.size());
    double var = 0;
    for (double g : gaps)
        var += (g - mean) * (g - mean);
    f.MeanIntervalMs = mean;
    f.JitterMs = std::sqrt(var / double(gaps.size()));
    return f;
}
