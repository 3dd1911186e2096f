#include "node/TReportWatch.h"

#include "link/TLinkReconnector.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"

TReportWatch::TReportWatch(TNodeOps& ops, QObject* parent)
    : QObject(parent), Ops(ops), Reports(ops)
{
    OwnPoll.setInterval(PollMs);
    AskAgain.setInterval(TLinkReconnector::RetryMs);
    connect(&AskAgain, &QTimer::timeout, this, [this] {
        const NodeOutcome asked = Ops.StartReports(Target());
        if (!asked.Ok())
            emit AskFailed(asked);
    });
}

NodeOutcome TReportWatch::Start()
{
    const NodeOutcome started = Ops.StartReports(Target());
    if (!started.Ok())
        return started;
    On = true;
    Tail.invalidate();
    Reports.Restart();
    PollTick->start();
    return started;
}

NodeOutcome TReportWatch::Stop()
{
    AskAgain.stop();
    On = false;
    const NodeOutcome stopped = Ops.StopReports(Target());
    if (!stopped.Ok()) {
        PollTick->stop();
        return stopped;
    }
    // The node sent reports until the stop reached it: the last one shown is its last.
    if (PollTick->isActive()) {
        Tail.start();
        Quiet.start();
    }
    return stopped;
}

void TReportWatch::Drop()
{
    On = false;
    AskAgain.stop();
    PollTick->stop();
    Tail.invalidate();
}

TReportPoll::Tick TReportWatch::Poll(const TReportPoll::Shown& shown)
{
    const TReportPoll::Tick tick = Reports.Poll([&](const QString& position, const ArrivalTime& at) {
        AskAgain.stop();
        if (shown)
            shown(position, at);
    });
    EndTail(tick.Drained, tick.Read);
    return tick;
}

void TReportWatch::EndTail(bool drained, int read)
{
    if (!Tail.isValid())
        return;
    if (read > 0)
        Quiet.restart();
    // A node that did not take the stop, or another node, would otherwise keep it running.
    if ((drained && Quiet.elapsed() >= TSerialMod::ReplyTimeoutMs) || Tail.elapsed() >= MaxStopTailMs) {
        Tail.invalidate();
        PollTick->stop();
        emit TailEnded();
    }
}

void TReportWatch::Pause()
{
    PollTick->stop();
    AskAgain.stop();
}

bool TReportWatch::Resume()
{
    if (!On)
        return true;
    AskAgain.start();
    PollTick->start();
    const NodeOutcome asked = Ops.StartReports(Target());
    if (!asked.Ok()) {
        emit ResumeFailed(asked);
        return false;
    }
    return true;
}
