#include "node/TReportPoll.h"

#include "link/LinkLog.h"
#include "node/TNodeOps.h"

#include <QElapsedTimer>

TReportPoll::Tick TReportPoll::Poll(const Shown& shown)
{
    Tick tick;
    QElapsedTimer took;
    took.start();
    QString position;
    for (int i = 1;; ++i) {
        position.clear();
        ArrivalTime arrived{};
        if (!Ops.ProcessReport(&position, &arrived)) {
            tick.Drained = true;
            break;
        }
        ++tick.Read;
        if (!position.isEmpty() && shown)
            shown(position, arrived);
        else if (position.isEmpty())
            qCDebug(NodeLog) << "frame read by the report poll shows no position (another node, "
                                "a late reply or a failed check)";
        if (i % ReportsPerClockCheck == 0 && took.nsecsElapsed() >= BudgetNs) {
            qCDebug(NodeLog) << "report poll hands the event loop back after" << tick.Read
                             << "reports; more are waiting";
            break;
        }
    }
    tick.NewlyLost = Ops.TakeLostFrames();
    if (tick.NewlyLost > 0)
        qCDebug(NodeLog) << tick.NewlyLost << "frames lost since the last poll";
    LostTotal += tick.NewlyLost;
    return tick;
}

void TReportPoll::Restart()
{
    Ops.TakeLostFrames();
    LostTotal = 0;
}
