#pragma once
#include "plan/TPlanRunner.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <future>
#include <optional>
#include <thread>

class TPlanNodeBridge;
class TResultsStore;

// One run of a plan for a window: the runner on a thread of its own over a node that lives on
// this object's thread (through TPlanNodeBridge), then the run kept in the results database.
// The window's thread only does the exchanges between its events and hears how the run goes
// through the signals, which all come on this object's thread.
class TPlanJob : public QObject {
    Q_OBJECT
public:
    // node: on this object's thread, for as long as this object lives.
    explicit TPlanJob(TPlanNode& node, QObject* parent = nullptr);
    // Stops a run still going and waits for its thread.
    ~TPlanJob() override;

    // Starts the run; the result is kept in resultsTarget (as TResultsStore takes it). False
    // when a run is going.
    bool Start(const TestPlan& plan, const RunVariables& vars, const QString& resultsTarget);
    bool Running() const { return Worker.joinable(); }
    // Stops the run before its next step; a step under way ends as stopped.
    void Cancel();
    // The operator's answer to PromptAsked.
    void Answer(bool yes);
    // The operator's answer to InputAsked; nothing when the question was put away.
    void Reply(const std::optional<QString>& text);

signals:
    void StepStarted(int index, const QString& name);
    void StepEnded(const StepResult& result);
    // A report of the step with that index as it was taken.
    void Sampled(int index, const MotionSample& sample);
    // A prompt step waits for Answer.
    void PromptAsked(const QString& text);
    // An input step waits for Reply; pattern: what the whole answer must match (empty: any).
    void InputAsked(const QString& text, const QString& pattern);
    // What the results store did with the spool, or why the run could not be kept.
    void Said(const QString& text);
    // kept: in the database or in the spool.
    void Finished(const RunResult& run, bool kept);

private:
    bool Ask(const QString& text);
    // Puts a question to the window through ask and waits for its answer (a yes is "y").
    std::optional<QString> Wait(const std::function<void()>& ask);
    void Finish();

    TPlanNode& Node;
    std::unique_ptr<TPlanNodeBridge> Bridge;
    std::unique_ptr<TPlanRunner> Runner;
    std::unique_ptr<TResultsStore> Store; // made, used and gone on the runner's thread
    QString CurrentUuid;                  // of the run under way, on the runner's thread
    std::thread Worker;
    std::mutex AnswerLock;
    std::shared_ptr<std::promise<std::optional<QString>>> Pending; // under AnswerLock
    std::atomic<bool> Stopping{false};
};
