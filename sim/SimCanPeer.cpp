#include "sim/SimCanPeer.h"

#include "sim/SimNode.h"

SimCanPeer::SimCanPeer(SimNode& node, const SimFaults& faults) : Node(node), Faults(faults)
{
    if (Faults.IntervalMs > 0)
        Node.SetIntervalOverride(Faults.IntervalMs);
    Node.SetRefuseWrites(Faults.RefuseWrites);
}

void SimCanPeer::Queue(int64_t dueMs, CanMessage frame, uint8_t sender)
{
    if (Faults.Silent)
        return;
    if (Faults.OtherNode >= 0) {
        // Keep the function part (0x580, 0x180) and the priority bits; swap the node.
        const uint32_t base = (frame.Id & 0x7FF) - sender;
        frame.Id = (frame.Id & ~0x7FFu) | ((base + static_cast<uint32_t>(Faults.OtherNode)) & 0x7FF);
    }
    Pending.emplace(dueMs, frame);
}

void SimCanPeer::Receive(const CanMessage& frame, int64_t nowMs)
{
    const uint8_t sender = Node.Node(); // a node change answers from the old address
    if (auto reply = Node.HandleCan(frame, nowMs))
        Queue(nowMs + Faults.DelayMs, *reply, sender);
}

std::vector<CanMessage> SimCanPeer::TakeDue(int64_t nowMs, bool withReports)
{
    if (withReports) {
        for (int16_t pos : Node.Tick(nowMs))
            Queue(nowMs, Node.CanReport(pos), Node.Node());
    }
    std::vector<CanMessage> out;
    auto end = Pending.upper_bound(nowMs);
    for (auto it = Pending.begin(); it != end; ++it)
        out.push_back(it->second);
    Pending.erase(Pending.begin(), end);
    return out;
}

int64_t SimCanPeer::NextDueMs(bool withReports) const
{
    int64_t next = Pending.empty() ? -1 : Pending.begin()->first;
    const int64_t report = withReports && !Faults.Silent ? Node.NextReportMs() : -1;
    if (report >= 0 && (next < 0 || report < next))
        next = report;
    return next;
}
