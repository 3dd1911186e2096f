#pragma once
#include "link/TClock.h"
#include "node/NodeCatalogue.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct ParamSnapshot;

// What one exchange of the runner with the node came to.
struct PlanNodeReply {
    enum class Outcome { Ok, Refused, NoReply, LinkLost };
    Outcome Result = Outcome::Ok;
    ParamValue Value{};
    QString Text; // Ok: what the node answered as the window shows it; else why not
    int64_t AtUs = 0; // SetPoint, StartReports: when it went out, on the clock of the reports
    bool Ok() const { return Result == Outcome::Ok; }
};

// A position report with the moment it arrived (steady clock, microseconds).
struct PositionReport {
    int64_t TimeUs = 0;
    double Percent = 0;
};

// The node as the plan runner sees it: a handful of operations, each returning its outcome.
// Every call blocks on the calling thread for its exchanges, keeping the links served.
class TPlanNode {
public:
    virtual ~TPlanNode() = default;

    virtual bool IsCan() const = 0;
    // The node's address and link, as results record them.
    virtual QString Address() const = 0;

    virtual PlanNodeReply Read(int readTag) = 0;
    // A write the node is seen to take (CAN: acknowledged; RS485: the value answered).
    virtual PlanNodeReply Write(int writeTag, uint16_t value) = 0;
    virtual PlanNodeReply Zero() = 0;
    virtual PlanNodeReply Save() = 0;
    virtual PlanNodeReply SetPoint(int16_t tenths) = 0;
    virtual PlanNodeReply StartReports() = 0;
    virtual PlanNodeReply StopReports() = 0;
    // Serves the links for waitMs and hands over the reports that arrived meanwhile (and
    // before), oldest first.
    virtual std::vector<PositionReport> TakeReports(int waitMs) = 0;
    // The reports that arrived since the last take, without serving the links: for a caller
    // whose own event loop serves them.
    virtual std::vector<PositionReport> TakeArrived() { return TakeReports(0); }
    // Writes a backup back (Ok when every row read back equal); the rows that differ go to
    // *differences.
    virtual PlanNodeReply Restore(const ParamSnapshot& file, bool save, QStringList* differences) = 0;
    // Ok when the node holds what the file holds; else the rows that differ.
    virtual PlanNodeReply Compare(const ParamSnapshot& file, QStringList* differences) = 0;

    // How long a reply is awaited in the exchanges that follow; 0: the link's own time-out.
    virtual void SetReplyTimeout(int ms) { (void)ms; }

    // The clock the report times are taken on and the runner waits by: the steady clock, or
    // one a test drives (then TakeReports moves it).
    virtual TClock& Clock() { return TClock::Steady(); }
    int64_t NowUs() { return Clock().NowUs(); }
};
