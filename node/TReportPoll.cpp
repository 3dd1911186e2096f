#include "node/TReportPoll.h"

#include "node/TNodeOps.h"

#include <QElapsedTimer>

TReportPoll::Tick TReportPoll::Poll(const std::function<void(const QString&)>& shown)
{
    Tick tick;
    QElapsedTimer took;
    took.start();
    QString position;
    for (int i = 1;; ++i) {
        position.clear();
        if (!Ops.ProcessReport(&position)) {
            tick.Drained = true;
            break;
        }
        ++tick.Read;
        if (!position.isEmpty() && shown)
            shown(position);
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
