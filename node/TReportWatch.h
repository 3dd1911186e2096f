#pragma once
#include "node/NodeOutcome.h"
#include "node/TReportPoll.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TNodeOps;

// The node's position reports as the user switched them on: the poll (read what waits, within
// a time budget, on a timer the owner's handler answers), asking again once a second after
// the link came back until a report arrives (a bus may return before the node on it does),
// and after the stop the tail that still shows the reports already on their way.
class TReportWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 10;
    // The tail after the stop ends at the latest after this long.
    static constexpr qint64 MaxStopTailMs = 2000;

    explicit TReportWatch(TNodeOps& ops, QObject* parent = nullptr);

    // The node and CAN priority each command goes to, asked at the moment it goes.
    void SetTarget(std::function<NodeTarget()> target) { TargetOf = std::move(target); }
    // Its timeout is the owner's cue to call Poll; runs while reports are read. The watch's
    // own unless the owner gives one of its own (set to PollMs) before the first Start.
    QTimer& PollTimer() { return *PollTick; }
    void SetPollTimer(QTimer& timer) { PollTick = &timer; }

    // Tells the node to report; only when that went out are reports on and polled, their
    // counts started anew.
    NodeOutcome Start();
    // Tells the node to stop. When that went out, a running poll goes on through the tail;
    // else it ends at once. Reports are off either way.
    NodeOutcome Stop();
    // Reports off without a word to the node (it could not be told).
    void Drop();
    // Between a Start that went out and Stop or Drop.
    bool Reporting() const { return On; }

    // One poll: every position read goes to shown with its arrival time; the first stops the
    // asking again. In the tail, the poll ends once the link is quiet for a reply's wait.
    TReportPoll::Tick Poll(const TReportPoll::Shown& shown);
    // Frames the receive buffer dropped since the reports started.
    uint64_t Lost() const { return Reports.Lost(); }

    // The link went down: nothing is polled or asked until it is back.
    void Pause();
    // The link is back: reports that were on are asked for again, polled, and asked for once
    // a second until one arrives. False when the first ask did not go out (ResumeFailed said
    // so too); the asking goes on unless the owner drops the reports.
    bool Resume();

signals:
    // The ask after the link came back did not go out; why.
    void ResumeFailed(const NodeOutcome& outcome);
    // A later ask (once a second) did not go out; why.
    void AskFailed(const NodeOutcome& outcome);
    // The tail after the stop is over and the poll has ended.
    void TailEnded();

private:
    NodeTarget Target() const { return TargetOf ? TargetOf() : NodeTarget{}; }
    void EndTail(bool drained, int read);

    TNodeOps& Ops;
    TReportPoll Reports;
    QTimer OwnPoll;
    QTimer* PollTick = &OwnPoll;
    QTimer AskAgain;
    std::function<NodeTarget()> TargetOf;
    bool On = false;
    QElapsedTimer Tail;  // since the stop, while the tail runs
    QElapsedTimer Quiet; // since the tail's last report
};
