// Figures of a set-point change and of a run of reports, from made-up report series.
#include "plan/TMotionAnalysis.h"

#include <gtest/gtest.h>

namespace {

// Reports every 10 ms from t = 10 ms, position given per report.
std::vector<PositionReport> Series(const std::vector<double>& positions, int64_t startUs = 0)
{
    std::vector<PositionReport> out;
    for (size_t i = 0; i < positions.size(); ++i)
        out.push_back({startUs + int64_t(i + 1) * 10000, positions[i]});
    return out;
}

TEST(MotionAnalysis, RiseSettlingOvershootAndErrorOfAStep)
{
    // 0 -> 10 %: 10 % at 20 ms, 90 % at 60 ms, peak 11 (10 % overshoot), back in the band of
    // 0.5 % from 90 ms on.
    const auto r = Series({0, 1, 3, 5, 7, 9, 11, 10.8, 10.3, 10.1, 10.0, 10.0});
    const StepFigures f = TMotionAnalysis::Step(r, 0, 0, 10, 0.5);
    EXPECT_DOUBLE_EQ(*f.RiseMs, 60 - 20);
    EXPECT_DOUBLE_EQ(*f.ReachMs, 90);
    EXPECT_DOUBLE_EQ(*f.SettlingMs, 90);
    EXPECT_NEAR(f.OvershootPct, 10, 1e-9);
    EXPECT_DOUBLE_EQ(*f.FinalErrorPct, 0);
    EXPECT_DOUBLE_EQ(*f.SteadyErrorPct, 0);
}

TEST(MotionAnalysis, DownwardStepAndOneThatNeverArrives)
{
    const StepFigures down = TMotionAnalysis::Step(Series({50, 40, 30, 20, 20}), 0, 50, 20, 1);
    EXPECT_DOUBLE_EQ(*down.RiseMs, 40 - 20);
    EXPECT_DOUBLE_EQ(down.OvershootPct, 0);
    const StepFigures stuck = TMotionAnalysis::Step(Series({50, 49, 48, 48}), 0, 50, 20, 1);
    EXPECT_FALSE(stuck.RiseMs);
    EXPECT_FALSE(stuck.ReachMs);
    EXPECT_FALSE(stuck.SettlingMs);
    EXPECT_DOUBLE_EQ(*stuck.FinalErrorPct, 28);
    const StepFigures none = TMotionAnalysis::Step({}, 0, 0, 20, 1);
    EXPECT_EQ(none.Reports, 0);
    EXPECT_FALSE(none.FinalErrorPct);
}

TEST(MotionAnalysis, ReportIntervalsJitterAndMissingOnes)
{
    std::vector<PositionReport> r;
    for (int64_t t : {0, 20, 40, 60, 100, 120, 180})
        r.push_back({t * 1000, 0});
    const ReportFigures f = TMotionAnalysis::Reports(r, 20, 200);
    EXPECT_EQ(f.Reports, 7);
    EXPECT_DOUBLE_EQ(*f.MeanIntervalMs, 30);
    EXPECT_EQ(f.Missing, 1 + 2); // 60 -> 100 lacks one, 120 -> 180 two
    EXPECT_GT(*f.JitterMs, 10);
    const ReportFigures silent = TMotionAnalysis::Reports({}, 20, 1000);
    EXPECT_EQ(silent.Missing, 50);
    EXPECT_FALSE(silent.MeanIntervalMs);
}

} // namespace
