#include "plan/TPlanJob.h"

#include "plan/TPlanNodeBridge.h"
#include "plan/TResultsStore.h"
#include "plan/TRunSamples.h"

#include <chrono>

TPlanJob::TPlanJob(TPlanNode& node, QObject* parent) : QObject(parent), Node(node) {}

TPlanJob::~TPlanJob()
{
    Cancel();
    if (Bridge)
        Bridge->Detach(); // no exchange waits for this thread any more
    if (Worker.joinable())
        Worker.join();
}

bool TPlanJob::Start(const TestPlan& plan, const RunVariables& vars, const QString& resultsTarget)
{
    if (Running())
        return false;
    Stopping.store(false);
    Bridge = std::make_unique<TPlanNodeBridge>(Node);
    TPlanRunner::Hooks hooks;
    // Each hook hands its news to this object's thread; dropped unrun once this object is gone.
    hooks.Started = [this](int index, const PlanStep& step) {
        QMetaObject::invokeMethod(this, [this, index, name = step.Name] { emit StepStarted(index, name); },
                                  Qt::QueuedConnection);
    };
    // The run is on disk from its start and each step as it ends: the spool is written on the
    // runner's thread, which makes it.
    hooks.Began = [this](const RunResult& run) {
        CurrentUuid = run.Uuid;
        if (Store)
            Store->Begin(run);
    };
    hooks.Ended = [this](const StepResult& r) {
        if (Store)
            Store->StepEnded(CurrentUuid, r);
        QMetaObject::invokeMethod(this, [this, r] { emit StepEnded(r); }, Qt::QueuedConnection);
    };
    hooks.Sampled = [this](int index, const MotionSample& s) {
        QMetaObject::invokeMethod(this, [this, index, s] { emit Sampled(index, s); }, Qt::QueuedConnection);
    };
    hooks.Prompt = [this](const QString& text) { return Ask(text); };
    Runner = std::make_unique<TPlanRunner>(*Bridge, hooks);
    Worker = std::thread([this, plan, vars, resultsTarget] {
        auto say = [this](const QString& text) {
            QMetaObject::invokeMethod(this, [this, text] { emit Said(text); }, Qt::QueuedConnection);
        };
        // The database is reached from this thread, so a slow server never holds the window.
        Store = std::make_unique<TResultsStore>(resultsTarget, QString(), say);
        RunResult run = Runner->Run(plan, vars);
        QString why;
        if (!TRunSamples::Keep(run, TRunSamples::Folder(), &why))
            say(tr("运行的采样数据未保存：%1").arg(why));
        const TResultsStore::Outcome kept = Store->Keep(run);
        Store.reset();
        if (!kept.Kept)
            say(tr("测试结果未保存：%1").arg(kept.Why));
        QMetaObject::invokeMethod(
            this,
            [this, run, ok = kept.Kept] {
                Finish();
                emit Finished(run, ok);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TPlanJob::Finish()
{
    if (Worker.joinable())
        Worker.join();
    Runner.reset();
    Bridge.reset();
}

void TPlanJob::Cancel()
{
    Stopping.store(true);
    if (Runner)
        Runner->Cancel();
    Answer(false);
}

void TPlanJob::Answer(bool yes)
{
    const std::lock_guard<std::mutex> hold(AnswerLock);
    if (Pending)
        Pending->set_value(yes);
    Pending.reset();
}

bool TPlanJob::Ask(const QString& text)
{
    std::future<bool> answer;
    {
        const std::lock_guard<std::mutex> hold(AnswerLock);
        Pending = std::make_shared<std::promise<bool>>();
        answer = Pending->get_future();
        if (Stopping.load())
            return false; // stopped before the question went out
    }
    QMetaObject::invokeMethod(this, [this, text] { emit PromptAsked(text); }, Qt::QueuedConnection);
    return answer.get();
}
