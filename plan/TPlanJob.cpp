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
    hooks.Input = [this](const QString& text, const QString& pattern) {
        return Wait([this, text, pattern] { emit InputAsked(text, pattern); });
    };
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
    Reply(yes ? std::optional<QString>(QStringLiteral("y")) : std::nullopt);
}

void TPlanJob::Reply(const std::optional<QString>& text)
{
    const std::lock_guard<std::mutex> hold(AnswerLock);
    if (Pending)
        Pending->set_value(text);
    Pending.reset();
}

std::optional<QString> TPlanJob::Wait(const std::function<void()>& ask)
{
    std::future<std::optional<QString>> answer;
    {
        const std::lock_guard<std::mutex> hold(AnswerLock);
        Pending = std::make_shared<std::promise<std::optional<QString>>>();
        answer = Pending->get_future();
        if (Stopping.load())
            return std::nullopt; // stopped before the question went out
    }
    QMetaObject::invokeMethod(this, ask, Qt::QueuedConnection);
    return answer.get();
}

bool TPlanJob::Ask(const QString& text)
{
    return Wait([this, text] { emit PromptAsked(text); }).has_value();
}
