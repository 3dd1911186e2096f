#pragma once
#include "link/RecordClock.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>

class TNodeOps;

// One tick of the report poll, for the main window and the command line alike: reads every
// waiting report, but hands the event loop back after a time budget, so a node at the bus's
// or the line's limit neither loses reports nor freezes the caller. Frames the CAN receive
// buffer had to drop are counted, so the caller can say so.
class TReportPoll {
public:
    static constexpr qint64 BudgetNs = 20 * 1000 * 1000;
    // Reports read between two looks at the clock.
    static constexpr int ReportsPerClockCheck = 32;

    struct Tick {
        bool Drained = false;  // nothing more was waiting (else the budget was spent)
        int Read = 0;          // reports read
        uint64_t NewlyLost = 0; // frames dropped since the last tick
    };

    explicit TReportPoll(TNodeOps& ops) : Ops(ops) {}

    // Each position that passed its checks goes to shown with the time its frame arrived, in
    // arrival order.
    using Shown = std::function<void(const QString& position, const ArrivalTime& arrived)>;
    Tick Poll(const Shown& shown);
    // Frames lost since the poll was made or Restart was called.
    uint64_t Lost() const { return LostTotal; }
    // Reports start anew: losses counted so far are forgotten, and so is what the link
    // dropped while no one polled.
    void Restart();

private:
    TNodeOps& Ops;
    uint64_t LostTotal = 0;
};
