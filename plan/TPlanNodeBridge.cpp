#include "plan/TPlanNodeBridge.h"

#include <QThread>
#include <chrono>
#include <future>

namespace {
// How often a waiting runner looks whether the node's thread has gone.
constexpr std::chrono::milliseconds DetachCheck(50);
} // namespace

TPlanNodeBridge::TPlanNodeBridge(TPlanNode& node, QObject* parent)
    : QObject(parent), Node(node), Can(node.IsCan()), Addr(node.Address())
{
    Tick.setTimerType(Qt::PreciseTimer);
    Tick.setInterval(1);
    connect(&Tick, &QTimer::timeout, this, &TPlanNodeBridge::Gather);
    Tick.start();
}

TPlanNodeBridge::~TPlanNodeBridge()
{
    Detach();
}

void TPlanNodeBridge::Detach()
{
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Detached.store(true);
    }
    Wake.notify_all();
}

PlanNodeReply TPlanNodeBridge::Gone() const
{
    return {PlanNodeReply::Outcome::LinkLost, {}, tr("测试窗口已关闭")};
}

void TPlanNodeBridge::Gather()
{
    std::vector<PositionReport> got = Node.TakeArrived();
    if (got.empty())
        return;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        Reports.insert(Reports.end(), got.begin(), got.end());
    }
    Wake.notify_all();
}

PlanNodeReply TPlanNodeBridge::Call(std::function<PlanNodeReply(TPlanNode&)> op)
{
    Q_ASSERT(QThread::currentThread() != thread());
    if (Detached.load())
        return Gone();
    auto done = std::make_shared<std::promise<PlanNodeReply>>();
    std::future<PlanNodeReply> reply = done->get_future();
    // Dropped unrun when this object goes first; checks Detached because the caller may have
    // stopped waiting and taken its arguments away.
    QMetaObject::invokeMethod(
        this,
        [this, op = std::move(op), done] {
            if (Detached.load())
                return done->set_value(Gone());
            PlanNodeReply r = op(Node);
            Gather(); // reports that came during the exchange keep their order
            done->set_value(std::move(r));
        },
        Qt::QueuedConnection);
    while (reply.wait_for(DetachCheck) != std::future_status::ready)
        if (Detached.load())
            return Gone();
    return reply.get();
}

PlanNodeReply TPlanNodeBridge::Read(int readTag)
{
    return Call([=](TPlanNode& n) { return n.Read(readTag); });
}

PlanNodeReply TPlanNodeBridge::Write(int writeTag, uint16_t value)
{
    return Call([=](TPlanNode& n) { return n.Write(writeTag, value); });
}

PlanNodeReply TPlanNodeBridge::Zero()
{
    return Call([](TPlanNode& n) { return n.Zero(); });
}

PlanNodeReply TPlanNodeBridge::Save()
{
    return Call([](TPlanNode& n) { return n.Save(); });
}

PlanNodeReply TPlanNodeBridge::SetPoint(int16_t tenths)
{
    return Call([=](TPlanNode& n) { return n.SetPoint(tenths); });
}

PlanNodeReply TPlanNodeBridge::StartReports()
{
    return Call([](TPlanNode& n) { return n.StartReports(); });
}

void TPlanNodeBridge::SetReplyTimeout(int ms)
{
    Call([=](TPlanNode& n) {
        n.SetReplyTimeout(ms);
        return PlanNodeReply{};
    });
}

PlanNodeReply TPlanNodeBridge::StopReports()
{
    return Call([](TPlanNode& n) { return n.StopReports(); });
}

std::vector<PositionReport> TPlanNodeBridge::TakeReports(int waitMs)
{
    std::unique_lock<std::mutex> hold(Lock);
    if (waitMs > 0)
        Wake.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return Detached.load(); });
    return std::exchange(Reports, {});
}

PlanNodeReply TPlanNodeBridge::Restore(const ParamSnapshot& file, bool save, QStringList* differences)
{
    return Call([&file, save, differences](TPlanNode& n) { return n.Restore(file, save, differences); });
}

PlanNodeReply TPlanNodeBridge::Compare(const ParamSnapshot& file, QStringList* differences)
{
    return Call([&file, differences](TPlanNode& n) { return n.Compare(file, differences); });
}
