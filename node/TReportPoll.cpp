#include "node/TReportPoll.h"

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
        if (i % ReportsPerClockCheck == 0 && took.nsecsElapsed() >= BudgetNs)
            break;
    }
    tick.NewlyLost = Ops.TakeLostFrames();
    LostTotal += tick.NewlyLost;
    return tick;
}

void TReportPoll::Restart()
{
    Ops.TakeLostFrames();
    LostTotal = 0;
}
