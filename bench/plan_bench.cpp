// The plan runner's own cost beside the bare exchanges it makes, and results written a second
// to SQLite and (with VELDRIN_BENCH_PG=postgresql://...) to PostgreSQL. Prints figures only.
//
// Runner: a plan of read steps against the in-process simulated node on RS485, timed against
// the same reads made directly through the node operations; the difference a step is what the
// runner adds (judging, results, hooks). A reports step of 1 s shows the time beyond its wait.
// The test window's way: the same plan through TPlanJob, the runner on its own thread and each
// exchange handed to this thread's event loop, beside the runner called directly.
#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "plan/TNodeOpsPlanNode.h"
#include "plan/TPlanJob.h"
#include "plan/TPlanParser.h"
#include "plan/TPlanRunner.h"
#include "plan/TResultsDb.h"
#include "settings/CommSettings.h"
#include "sim/SimBytePort.h"
#include "sim/SimNode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Steps = 400;

struct Rig {
    CommSettings S;
    std::shared_ptr<SimNode> Node = std::make_shared<SimNode>();
    std::unique_ptr<TSerialMod> Serial;
    std::unique_ptr<TCanLink> Can;
    std::unique_ptr<TNodeOps> Ops;
    Rig()
    {
        S.PortName = QStringLiteral("sim");
        S.SerialBaud = 115200;
        S.NodeAddr = 1;
        Serial = std::make_unique<TSerialMod>(S);
        Serial->SetPortFactory([this] { return std::make_unique<SimBytePort>(Node, false); });
        Can = std::make_unique<TCanLink>(S, *Serial);
        TLinkOpener(S, *Serial, *Can).OpenLink(false);
        Ops = std::make_unique<TNodeOps>(S, *Serial, *Can, QLocale::c());
    }
};

double RunnerOverheadPerStepUs()
{
    Rig rig;
    QByteArray text("steps:\n");
    for (int i = 0; i < Steps; ++i)
        text += i % 2 ? "  - read: current\n    max: 2\n" : "  - read: version\n    equal: V2.1\n";
    TPlanParser::Error e;
    const auto plan = TPlanParser::Parse(text, QStringLiteral("bench.yaml"), &e);
    TNodeOpsPlanNode node(*rig.Ops, 0, QStringLiteral("sim"));
    TPlanRunner runner(node);
    TNodeOps ops(rig.S, *rig.Serial, *rig.Can, QLocale::c());
    // Alternated, best of five, so neither side pays for warming up.
    double planUs = 1e18, bareUs = 1e18;
    RunResult run;
    QElapsedTimer t;
    for (int round = 0; round < 5; ++round) {
        t.start();
        run = runner.Run(*plan, {});
        planUs = std::min(planUs, double(t.nsecsElapsed()) / 1000.0);
        t.restart();
        ops.ReadParam(ReadSVer, {rig.S.NodeAddr, 0}); // the version the runner reads at its start
        for (int i = 0; i < Steps; ++i)
            ops.ReadParam(i % 2 ? ReadMeasu : ReadSVer, {rig.S.NodeAddr, 0});
        bareUs = std::min(bareUs, double(t.nsecsElapsed()) / 1000.0);
    }
    std::printf("runner: %d read steps %.2f ms, the same reads bare %.2f ms: %.1f us a step beyond "
                "the exchanges (%.1f %% of the plan's time; a real link's exchange takes ms)\n",
                Steps, planUs / 1000, bareUs / 1000, (planUs - bareUs) / Steps,
                100.0 * (planUs - bareUs) / planUs);
    if (run.Result != Verdict::Pass)
        std::printf("runner: the plan did not pass\n");
    return (planUs - bareUs) / Steps;
}

void WindowPathPerStep()
{
    Rig rig;
    QByteArray text("steps:\n");
    for (int i = 0; i < Steps; ++i)
        text += "  - read: version\n    equal: V2.1\n";
    TPlanParser::Error e;
    const auto plan = TPlanParser::Parse(text, QStringLiteral("bench.yaml"), &e);
    TNodeOpsPlanNode node(*rig.Ops, 0, QStringLiteral("sim"));
    QTemporaryDir dir;
    const QString db = QStringLiteral("sqlite:") + dir.filePath("window.sqlite");
    double directUs = 1e18, jobUs = 1e18;
    QElapsedTimer t;
    for (int round = 0; round < 5; ++round) {
        TPlanRunner runner(node);
        t.start();
        runner.Run(*plan, {});
        directUs = std::min(directUs, double(t.nsecsElapsed()) / 1000.0);

        TPlanJob job(node);
        QEventLoop loop;
        double lastStepUs = 0;
        QObject::connect(&job, &TPlanJob::StepEnded, [&](const StepResult& r) {
            if (r.Index == Steps)
                lastStepUs = double(t.nsecsElapsed()) / 1000.0;
        });
        QObject::connect(&job, &TPlanJob::Finished, &loop, &QEventLoop::quit);
        t.restart();
        job.Start(*plan, {}, db);
        loop.exec();
        jobUs = std::min(jobUs, lastStepUs);
    }
    std::printf("window path: %d read steps %.2f ms through the job, %.2f ms called directly: %.1f us a "
                "step for the hand-over between threads\n",
                Steps, jobUs / 1000, directUs / 1000, (jobUs - directUs) / Steps);
}

void ReportsStepBeyondItsWait()
{
    Rig rig;
    TPlanParser::Error e;
    const auto plan = TPlanParser::Parse("steps:\n  - reports: 10\n    duration: 1 s\n", QStringLiteral("b.yaml"), &e);
    TNodeOpsPlanNode node(*rig.Ops, 0, QStringLiteral("sim"));
    TPlanRunner runner(node);
    QElapsedTimer t;
    t.start();
    runner.Run(*plan, {});
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Beyond the 1 s of reports: reading and writing the interval twice, start, stop and the
    // 50 ms taken to collect reports on their way after the stop.
    std::printf("reports step of 1000 ms: %.1f ms in all, %.1f ms beyond its wait\n", ms, ms - 1000);
}

RunResult SampleRun()
{
    RunResult r;
    r.Started = QDateTime::currentDateTimeUtc();
    r.Finished = r.Started;
    r.PlanName = QStringLiteral("EOL");
    r.PlanHash = QString(64, u'b');
    r.Label = QStringLiteral("SN");
    for (int i = 1; i <= 12; ++i) {
        StepResult s;
        s.Index = i;
        s.Name = QStringLiteral("step %1").arg(i);
        s.Kind = QStringLiteral("read");
        for (int m = 0; m < 4; ++m)
            s.Measures.push_back({QStringLiteral("value"), m, 1.5, QStringLiteral("1.5"), QStringLiteral("A"),
                                  0.0, 2.0, QStringLiteral("0 .. 2 A"), Verdict::Pass});
        r.Steps.push_back(s);
    }
    return r;
}

void WritesPerSecond(const QString& target, const char* name)
{
    TResultsDb db(target);
    QString why;
    if (!db.Open(&why)) {
        std::printf("%s: %s\n", name, qPrintable(why));
        return;
    }
    RunResult run = SampleRun();
    constexpr int Runs = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Runs; ++i) {
        run.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        db.Store(run, &why);
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("%s: %.0f runs a second (12 steps, 48 measured values each)\n", name, Runs / s);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RunnerOverheadPerStepUs();
    WindowPathPerStep();
    ReportsStepBeyondItsWait();
    QTemporaryDir dir;
    WritesPerSecond(QStringLiteral("sqlite:") + dir.filePath("bench.sqlite"), "SQLite");
    if (!qEnvironmentVariableIsEmpty("VELDRIN_BENCH_PG"))
        WritesPerSecond(qEnvironmentVariable("VELDRIN_BENCH_PG"), "PostgreSQL");
    else
        std::printf("PostgreSQL: set VELDRIN_BENCH_PG=postgresql://... to measure\n");
    return 0;
}
