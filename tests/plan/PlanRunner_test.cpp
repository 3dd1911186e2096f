// The plan runner against the in-process simulated node behind the real link classes, on all
// four links: verdicts, measured figures beside what the node's motion predicts, and what
// the runner leaves the node in. The node and the runner go by a clock the test drives, so
// the figures are exact and a plan of seconds runs in moments.
#include "node/TParamBackup.h"
#include "plan/TNodeOpsPlanNode.h"
#include "plan/TPlanParser.h"
#include "plan/TPlanRunner.h"
#include "plan/TResultFiles.h"
#include "tests/support/LinkKinds.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/SimLinkRig.h"
#include "tests/support/SteppedClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TestPlan PlanOf(const char* text)
{
    TPlanParser::Error e;
    auto plan = TPlanParser::Parse(QByteArray(text), QStringLiteral("t.yaml"), &e);
    EXPECT_TRUE(plan) << e.Text().toStdString();
    return plan ? *plan : TestPlan();
}

// The node moves 1 tenth of a percent per ms: a step of 60 % takes 600 ms.
constexpr double Rate = 1.0;

const char* const GoodPlan = R"(name: good
steps:
  - read: version
    equal: V2.1
    stop-on-fail: true
  - read: current
    min: 1
    max: 1500
    unit: mA
  - read: temperature
    max: 60
  - write: rangeh
    value: 90
  - move: 50
    band: 1
    timeout: 3 s
    limits: {time: 800, overshoot: 2, error: 1}
  - step-response:
      - {to: 20, dwell: 900}
      - {to: 80, dwell: 1100}
    interval: 10
    band: 1
    limits: {rise: 700, settling: 900, overshoot: 2, error: 1}
  - cycle: [10, 30]
    count: 2
    band: 1
    within: 1 s
  - reports: 20
    duration: 1 s
    limits: {interval: {min: 17, max: 23}, missing: 2}
)";

const MeasureResult* Find(const StepResult& s, const QString& q, int point = -1)
{
    for (const MeasureResult& m : s.Measures)
        if (m.Quantity == q && m.Point == point)
            return &m;
    return nullptr;
}

class PlanRunnerTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override
    {
        Node.reset();
        Rig = std::make_unique<SimLinkRig>(GetParam().IsCan, GetParam().IsCard, 0x01, Clock);
        ASSERT_EQ(Rig->Open(), QString());
        Rig->Node->SetRate(Rate);
        Rig->Serial->SetExchangeSink(&Frames);
        Rig->Can->SetExchangeSink(&Frames);
        Node = std::make_unique<TNodeOpsPlanNode>(*Rig->Ops, 0, "sim", std::function<bool()>(), Clock);
    }

    RunResult Run(const char* text)
    {
        TPlanRunner runner(*Node, {{}, {}, [](const QString&) { return true; }, {}});
        return runner.Run(PlanOf(text), {"SN1", "op", "bench"});
    }

    SteppedClock Clock;
    std::unique_ptr<SimLinkRig> Rig;
    RecordingSink Frames;
    std::unique_ptr<TNodeOpsPlanNode> Node;
};

TEST_P(PlanRunnerTest, GoodUnitPassesWithTheFiguresItsMotionGives)
{
    const RunResult run = Run(GoodPlan);
    for (const StepResult& s : run.Steps)
        EXPECT_EQ(s.Result, Verdict::Pass) << s.Name.toStdString() << ": " << s.Message.toStdString();
    EXPECT_EQ(run.Result, Verdict::Pass);
    EXPECT_EQ(run.NodeVersion, "V2.1");
    EXPECT_EQ(run.Label, "SN1");
    ASSERT_EQ(run.Steps.size(), 8u);
    EXPECT_EQ(Find(run.Steps[0], "value")->Text, "V2.1");
    EXPECT_DOUBLE_EQ(*Find(run.Steps[1], "value")->Value, 1.23);
    EXPECT_DOUBLE_EQ(*Find(run.Steps[2], "value")->Value, 25);
    EXPECT_EQ(Rig->Node->Configuration().RangeHigh, 900);

    // 0 -> 50 %: the band of 1 % is reached after 490 ms; reports come every 10 ms, and the
    // set-point goes out on a report's millisecond.
    EXPECT_EQ(*Find(run.Steps[4], "time")->Value, 490);
    EXPECT_EQ(*Find(run.Steps[4], "overshoot")->Value, 0);
    // 50 -> 20 -> 80 %: 10..90 % of 30 % takes 240 ms, of 60 % 480 ms.
    EXPECT_EQ(*Find(run.Steps[5], "rise", 0)->Value, 240);
    EXPECT_EQ(*Find(run.Steps[5], "rise", 1)->Value, 480);
    EXPECT_EQ(*Find(run.Steps[5], "settling", 1)->Value, 590);
    EXPECT_EQ(*Find(run.Steps[5], "error", 1)->Value, 0);
    EXPECT_FALSE(run.Steps[5].Samples.empty());
    // 80 -> 10 % first: the slowest reach, 690 ms.
    EXPECT_EQ(*Find(run.Steps[6], "reach")->Value, 690);
    EXPECT_EQ(*Find(run.Steps[7], "interval")->Value, 20);
    EXPECT_EQ(*Find(run.Steps[7], "jitter")->Value, 0);
    EXPECT_EQ(*Find(run.Steps[7], "missing")->Value, 0);
    // The node's clock went as far as the steps wait and no further.
    EXPECT_EQ(run.Steps[7].DurationS, 1.05); // 1 s of reports and 50 ms for the last ones
    // The interval in force before the run is back, and the reports are off.
    EXPECT_EQ(Rig->Node->Configuration().IntervalMs, 50);
    EXPECT_FALSE(Rig->Node->Reporting());
}

TEST_P(PlanRunnerTest, PlanWithoutMotionStepsSendsNoSetPoint)
{
    Rig->Node->SetSetPoint(123, Clock.NowUs() / 1000);
    const RunResult run = Run("steps:\n  - read: position\n  - read: zero\n  - zero\n  - save\n");
    EXPECT_EQ(run.Result, Verdict::Pass);
    EXPECT_EQ(Rig->Node->SetPoint(), 123);
    EXPECT_FALSE(Frames.Entries.empty());
}

struct Fault {
    const char* Name;
    std::function<void(SimNode&, SimLinkRig&)> Apply;
    int FailingStep;  // from 1
    Verdict Step;
    Verdict Unit;
};

// Every fault on RS485 and CAN; the verdict lands on the step that shows it.
TEST_P(PlanRunnerTest, FaultyUnitsFailInTheRightStep)
{
    const Fault faults[] = {
        {"WrongVersion", [](SimNode& n, SimLinkRig&) { n.Version = {'V', '2', '.', '0'}; }, 1,
         Verdict::Fail, Verdict::Fail},
        {"CurrentTooHigh", [](SimNode& n, SimLinkRig&) { n.Current = 1700; }, 2, Verdict::Fail,
         Verdict::Fail},
        {"Slow", [](SimNode& n, SimLinkRig&) { n.SetRate(0.3); }, 5, Verdict::Fail, Verdict::Fail},
        {"RefusesWrites", [](SimNode& n, SimLinkRig&) { n.SetRefuseWrites(true); }, 4, Verdict::Fail,
         Verdict::Fail},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.Name);
        SetUp();
        f.Apply(*Rig->Node, *Rig);
        const RunResult run = Run(GoodPlan);
        ASSERT_EQ(run.Steps.size(), 8u);
        for (int i = 0; i < f.FailingStep - 1; ++i)
            EXPECT_EQ(run.Steps[size_t(i)].Result, Verdict::Pass) << i;
        EXPECT_EQ(run.Steps[size_t(f.FailingStep - 1)].Result, f.Step)
            << run.Steps[size_t(f.FailingStep - 1)].Message.toStdString();
        EXPECT_EQ(run.Result, f.Unit);
        if (f.FailingStep == 1) { // stop-on-fail
            EXPECT_EQ(run.Steps[1].Result, Verdict::Skipped);
        }
    }
}

TEST_P(PlanRunnerTest, CompareAndRestoreAgainstAGoldenBackup)
{
    QTemporaryDir dir;
    TParamBackup backup(*Rig->Ops);
    QString why;
    ASSERT_TRUE(TParamBackup::SaveFile(dir.filePath("golden-SN1.json"), backup.Take("sim", 0), &why))
        << why.toStdString();
    TPlanParser::Error e;
    const auto plan = TPlanParser::Parse("steps:\n  - compare: golden-${label}.json\n  - restore: golden-${label}.json\n"
                                         "  - compare: golden-${label}.json\n",
                                         dir.filePath("p.yaml"), &e);
    ASSERT_TRUE(plan) << e.Text().toStdString();
    SimNode::Config changed = Rig->Node->Configuration();
    changed.RangeHigh = 700;
    Rig->Node->SetConfiguration(changed);
    TPlanRunner runner(*Node);
    const RunResult run = runner.Run(*plan, {"SN1", {}, {}});
    ASSERT_EQ(run.Steps.size(), 3u);
    EXPECT_EQ(run.Steps[0].Result, Verdict::Fail);
    EXPECT_DOUBLE_EQ(*Find(run.Steps[0], "differences")->Value, 1);
    EXPECT_EQ(run.Steps[1].Result, Verdict::Pass) << run.Steps[1].Message.toStdString();
    EXPECT_EQ(run.Steps[2].Result, Verdict::Pass) << run.Steps[2].Message.toStdString();
    EXPECT_EQ(Rig->Node->Configuration().RangeHigh, 1000);
    // The run's hash is the plan's with the golden file it used.
    QString hash;
    EXPECT_TRUE(TPlanRunner::Prepare(*plan, {"SN1", {}, {}}, nullptr, &hash).isEmpty());
    EXPECT_EQ(run.PlanHash, hash);
    EXPECT_NE(run.PlanHash, plan->Hash);
    // A backup of another software version is not written: the restore fails, not errs.
    Rig->Node->Version = {'V', '3', '.', '0'};
    const RunResult other = runner.Run(*plan, {"SN1", {}, {}});
    EXPECT_EQ(other.Steps[1].Result, Verdict::Fail) << other.Steps[1].Message.toStdString();
    EXPECT_TRUE(other.Steps[1].Message.contains("V3.0")) << other.Steps[1].Message.toStdString();
    Rig->Node->Version = {'V', '2', '.', '1'};
    // A backup file that is not there stops the run before anything is sent.
    Frames.Entries.clear();
    const RunResult none = runner.Run(*plan, {"SN2", {}, {}});
    EXPECT_EQ(none.Result, Verdict::Error);
    EXPECT_TRUE(Frames.Entries.empty());
    EXPECT_FALSE(TPlanRunner::Prepare(*plan, {"SN2", {}, {}}).isEmpty());
}

// The plans of the repository pass on a good simulated unit and fail where a faulty one shows.
TEST(ExamplePlans, PassOnAGoodUnitAndFailInTheRightStepOnAFaultyOne)
{
    struct Case {
        const char* Plan;
        std::function<void(SimNode&)> Fault;
        int FailingStep; // 0: passes
    };
    const Case cases[] = {
        {"eol.yaml", [](SimNode&) {}, 0},
        {"eol.yaml", [](SimNode& n) { n.Current = 1700; }, 2},
        {"eol.yaml", [](SimNode& n) { n.SetRate(0.1); }, 7},
        {"incoming.yaml", [](SimNode&) {}, 0},
        {"incoming.yaml", [](SimNode& n) { n.Version = {'V', '1', '.', '9'}; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Plan) + " failing at " + std::to_string(c.FailingStep));
        SteppedClock clock;
        SimLinkRig rig(false, false, 0x01, clock);
        ASSERT_EQ(rig.Open(), QString());
        rig.Node->SetRate(Rate);
        c.Fault(*rig.Node);
        TNodeOpsPlanNode node(*rig.Ops, 0, "sim", {}, clock);
        TPlanParser::Error e;
        const auto plan = TPlanParser::Load(QStringLiteral(VELDRIN_SOURCE_DIR "/plans/") + c.Plan, &e);
        ASSERT_TRUE(plan) << e.Text().toStdString();
        TPlanRunner runner(node, {{}, {}, [](const QString&) { return true; }, {}});
        const RunResult run = runner.Run(*plan, {"SN", {}, {}});
        int firstBad = 0;
        for (const StepResult& s : run.Steps)
            if (!firstBad && s.Result != Verdict::Pass)
                firstBad = s.Index;
        EXPECT_EQ(firstBad, c.FailingStep);
        EXPECT_EQ(run.Result, c.FailingStep ? Verdict::Fail : Verdict::Pass);
    }
}

// An operator who answers no to the end-of-line check's question (lever mounted and free to
// move?) stops the run there: no set-point goes out after it.
TEST(ExamplePlans, NoToTheQuestionBeforeTheMotionMovesNothing)
{
    SteppedClock clock;
    SimLinkRig rig(false, false, 0x01, clock);
    ASSERT_EQ(rig.Open(), QString());
    rig.Node->SetRate(Rate);
    TNodeOpsPlanNode node(*rig.Ops, 0, "sim", {}, clock);
    TPlanParser::Error e;
    const auto plan = TPlanParser::Load(QStringLiteral(VELDRIN_SOURCE_DIR "/plans/eol.yaml"), &e);
    ASSERT_TRUE(plan) << e.Text().toStdString();
    int asked = 0;
    TPlanRunner runner(node, {{}, {}, [&](const QString&) { ++asked; return false; }, {}});
    const RunResult run = runner.Run(*plan, {"SN", {}, {}});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run.Result, Verdict::Fail);
    ASSERT_GE(run.Steps.size(), 7u);
    EXPECT_EQ(run.Steps[5].Result, Verdict::Fail);
    for (size_t i = 6; i < run.Steps.size(); ++i)
        EXPECT_EQ(run.Steps[i].Result, Verdict::Skipped) << i;
    EXPECT_EQ(rig.Node->SetPoint(), 0);
}

const char* const ReportsPlan = R"(steps:
  - reports: 20 ms
    duration: 2 s
    limits:
      interval: {min: 18, max: 22}
      jitter: 5
      missing: 0
)";

// The reports step at the edges of its window: a node that falls silent fails, one whose
// report clock runs a little slow or fast passes, dropped reports are each counted.
TEST(ReportsStep, MissingReportsAreCountedToTheWindowsEdges)
{
    struct Case {
        const char* Name;
        SimNode::ReportFaults Faults;
        Verdict Result;
        int Missing;
    };
    const Case cases[] = {
        {"good", {}, Verdict::Pass, 0},
        {"silent from 0.8 s", {1, 0, 0, 800}, Verdict::Fail, -1},
        {"1 % slow", {1.01, 0, 0, 0}, Verdict::Pass, 0},
        {"1 % fast", {0.99, 0, 0, 0}, Verdict::Pass, 0},
        {"every seventh dropped", {1, 7, 0, 0}, Verdict::Fail, 14},
        {"3 ms of jitter", {1, 0, 3, 0}, Verdict::Pass, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SteppedClock clock;
        SimLinkRig rig(false, false, 0x01, clock);
        ASSERT_EQ(rig.Open(), QString());
        rig.Node->SetReportFaults(c.Faults);
        TNodeOpsPlanNode node(*rig.Ops, 0, "sim", {}, clock);
        TPlanRunner runner(node);
        const RunResult run = runner.Run(PlanOf(ReportsPlan), {"SN", {}, {}});
        ASSERT_EQ(run.Steps.size(), 1u);
        const StepResult& s = run.Steps[0];
        EXPECT_EQ(s.Result, c.Result) << s.Message.toStdString();
        const double missing = *Find(s, "missing")->Value;
        if (c.Missing >= 0)
            EXPECT_EQ(missing, c.Missing);
        else // 60 of the window's 100 never came; a clock 2 % slow would have sent 58 of them
            EXPECT_GE(missing, 58);
        EXPECT_NEAR(*Find(s, "interval")->Value, 20 * c.Faults.ClockFactor, 0.1);
    }
}

// A move to where the lever already rests takes no time; overshoot means nothing there and is
// said to be not defined, not failed.
TEST(MoveStep, ToWhereTheLeverRestsTakesNoTimeAndHasNoOvershoot)
{
    SteppedClock clock;
    SimLinkRig rig(false, false, 0x01, clock);
    ASSERT_EQ(rig.Open(), QString());
    rig.Node->SetModel(SimMotion::Model::Unit());
    TNodeOpsPlanNode node(*rig.Ops, 0, "sim", {}, clock);
    TPlanRunner runner(node);
    const RunResult run = runner.Run(
        PlanOf("steps:\n"
               "  - {move: 0, band: 2, timeout: 1 s, limits: {time: 500, overshoot: 5, error: 1}}\n"
               "  - {step-response: [{to: 0.5, dwell: 300}], band: 2,\n"
               "     limits: {rise: 100, settling: 100, overshoot: 5, error: 1}}\n"),
        {"SN", {}, {}});
    ASSERT_EQ(run.Steps.size(), 2u);
    const StepResult& move = run.Steps[0];
    EXPECT_EQ(move.Result, Verdict::Pass) << move.Message.toStdString();
    EXPECT_EQ(*Find(move, "time")->Value, 0);
    EXPECT_EQ(Find(move, "overshoot")->Result, Verdict::Skipped);
    EXPECT_FALSE(Find(move, "overshoot")->Value);
    EXPECT_EQ(TResultFiles::MeasureLine(*Find(move, "overshoot")).toStdString(), "overshoot：未定义（设定点在允差带内）");
    const StepResult& step = run.Steps[1];
    EXPECT_EQ(step.Result, Verdict::Pass) << step.Message.toStdString();
    EXPECT_EQ(Find(step, "rise", 0)->Result, Verdict::Skipped);
    EXPECT_EQ(Find(step, "overshoot", 0)->Result, Verdict::Skipped);
    EXPECT_EQ(*Find(step, "settling", 0)->Value, 0);
    for (const MotionSample& m : move.Samples)
        EXPECT_GE(m.TimeS, 0);
}

// The same on the steady clock, where the set-point and the reports are stamped as they really
// go and come: a move to where the lever rests, again and again, never takes a negative time or
// sees an overshoot.
TEST(MoveStep, OnTheSteadyClockAMoveToWhereTheLeverRestsTakesNoTime)
{
    for (const LinkKind& link : {AllLinkKinds[0], AllLinkKinds[3]}) {
        SCOPED_TRACE(link.Name);
        SimLinkRig rig(link.IsCan, link.IsCard, 0x01);
        ASSERT_EQ(rig.Open(), QString());
        rig.Node->SetModel(SimMotion::Model::Unit());
        TNodeOpsPlanNode node(*rig.Ops, 0, "sim");
        TPlanRunner runner(node);
        const TestPlan plan = PlanOf("steps:\n  - {move: 0, band: 2, timeout: 1 s, hold: 50, interval: 5,\n"
                                     "     limits: {time: 500, overshoot: 5, error: 1}}\n");
        for (int i = 0; i < 5; ++i) {
            const RunResult run = runner.Run(plan, {"SN", {}, {}});
            ASSERT_EQ(run.Steps.size(), 1u);
            const StepResult& move = run.Steps[0];
            EXPECT_EQ(move.Result, Verdict::Pass) << move.Message.toStdString();
            EXPECT_EQ(*Find(move, "time")->Value, 0);
            EXPECT_EQ(Find(move, "overshoot")->Result, Verdict::Skipped);
            ASSERT_EQ(move.Record.SetPoints.size(), 1u);
            EXPECT_GE(move.Record.SetPoints[0].AtUs, 0);
            EXPECT_GE(move.Record.SetPoints[0].UntilUs, move.Record.SetPoints[0].AtUs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, PlanRunnerTest, testing::ValuesIn(AllLinkKinds),
                         LinkKindName<testing::TestParamInfo<LinkKind>>);

} // namespace
