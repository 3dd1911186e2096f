#pragma once
#include "node/NodeOutcome.h"
#include "plan/TPlanNode.h"

#include <QLocale>
#include <functional>
#include <memory>

struct CommSettings;
class TNodeOps;
class TParamAccess;
class TParamBackup;
struct RowResult;

// The plan runner's node over the node operations of the link in force (the session's, shared
// with the window or the command line). A thin translation and nothing more: the runner's
// logic stays out of it.
class TNodeOpsPlanNode : public TPlanNode {
public:
    // link: how the link is named in results; lost: whether the link's port or device failed
    // (beside what the node operations see themselves).
    // clock: the one the link's simulated node goes by, when it is not the steady clock.
    TNodeOpsPlanNode(TNodeOps& ops, uint8_t priority, QString link,
                     std::function<bool()> lost = {}, TClock& clock = TClock::Steady());
    ~TNodeOpsPlanNode() override;

    bool IsCan() const override;
    TClock& Clock() override { return Time; }
    QString Address() const override;
    PlanNodeReply Read(int readTag) override;
    PlanNodeReply Write(int writeTag, uint16_t value) override;
    PlanNodeReply Zero() override;
    PlanNodeReply Save() override;
    PlanNodeReply SetPoint(int16_t tenths) override;
    PlanNodeReply StartReports() override;
    PlanNodeReply StopReports() override;
    std::vector<PositionReport> TakeReports(int waitMs) override;
    std::vector<PositionReport> TakeArrived() override;
    PlanNodeReply Restore(const ParamSnapshot& file, bool save, QStringList* differences) override;
    PlanNodeReply Compare(const ParamSnapshot& file, QStringList* differences) override;
    void SetReplyTimeout(int ms) override;

private:
    // Ok when done, else the node operations' last status as the outcome.
    PlanNodeReply Outcome(const NodeOutcome& o);
    PlanNodeReply FromRow(const RowResult& rr);
    bool Lost() const;
    NodeTarget Target() const;
    void DrainReports();

    const CommSettings& Settings;
    TClock& Time;
    uint8_t Priority;
    QString Link;
    std::function<bool()> LinkLost;
    QString Failure; // why the link failed at the last exchange, when it did
    TNodeOps* Ops;
    std::unique_ptr<TParamAccess> Access;
    std::unique_ptr<TParamBackup> Backup;
    std::vector<PositionReport> Pending;
};
