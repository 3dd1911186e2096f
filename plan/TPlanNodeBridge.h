#pragma once
#include "plan/TPlanNode.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// A node that lives on one thread (the window's), used by a runner on another. Each operation
// is handed to the node's thread and done there between its events; the reports are gathered
// there every millisecond as they arrive. The node's thread thus serves the links from its own
// event loop and never waits in a nested one; only the runner's thread waits.
// Constructed and destroyed on the node's thread; the TPlanNode calls come from the runner's.
class TPlanNodeBridge : public QObject, public TPlanNode {
    Q_OBJECT
public:
    explicit TPlanNodeBridge(TPlanNode& node, QObject* parent = nullptr);
    ~TPlanNodeBridge() override;

    // From now on every operation fails at once as a lost link, and a wait ends (the node's
    // thread is about to stop serving). On the node's thread.
    void Detach();

    bool IsCan() const override { return Can; }
    TClock& Clock() override { return Node.Clock(); }
    QString Address() const override { return Addr; }
    PlanNodeReply Read(int readTag) override;
    PlanNodeReply Write(int writeTag, uint16_t value) override;
    PlanNodeReply Zero() override;
    PlanNodeReply Save() override;
    PlanNodeReply SetPoint(int16_t tenths) override;
    PlanNodeReply StartReports() override;
    PlanNodeReply StopReports() override;
    std::vector<PositionReport> TakeReports(int waitMs) override;
    PlanNodeReply Restore(const ParamSnapshot& file, bool save, QStringList* differences) override;
    PlanNodeReply Compare(const ParamSnapshot& file, QStringList* differences) override;
    void SetReplyTimeout(int ms) override;

private:
    // Runs op on the node's thread and waits for its reply; a lost link once detached.
    PlanNodeReply Call(std::function<PlanNodeReply(TPlanNode&)> op);
    PlanNodeReply Gone() const;
    void Gather();

    TPlanNode& Node;
    const bool Can;
    const QString Addr;
    QTimer Tick;
    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<PositionReport> Reports; // under Lock
    std::atomic<bool> Detached{false};
};
