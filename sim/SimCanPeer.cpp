#include "sim/SimCanPeer.h"

#include "sim/SimNode.h"

#include <cstring>

SimCanPeer::SimCanPeer(SimNode& node, const SimFaults& faults) : Node(node), Faults(faults)
{
    if (Faults.IntervalMs > 0)
        Node.SetIntervalOverride(Faults.IntervalMs);
    if (Faults.ReportRate > 0)
        Node.SetReportRate(Faults.ReportRate);
    Node.SetRefuseWrites(Faults.RefuseWrites);
    Node.SetWriteAck(Faults.WriteAck);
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

namespace {

// An expedited download (a write) to the node's request identifier.
bool IsWriteRequest(const CanMessage& frame, uint8_t node)
{
    const uint32_t low = frame.Extended ? (frame.Id & 0x00FFFFFF) : (frame.Id & 0x7FF);
    return low == 0x600u + node && frame.Len == 8 && (frame.Data[0] & 0xE0) == 0x20;
}

} // namespace

std::optional<CanMessage> SimCanPeer::Answer(const CanMessage& frame, int64_t nowMs)
{
    if (!Faults.RefuseWrites || !IsWriteRequest(frame, Node.Node()))
        return Node.HandleCan(frame, nowMs);
    // The node's own reply to the write, turned into a refusal of it before it took effect.
    CanMessage refusal = frame;
    refusal.Id = frame.Id - 0x80; // 0x600 + n to 0x580 + n, priority bits kept
    refusal.Data[0] = 0x80;
    for (int i = 0; i < 4; ++i)
        refusal.Data[4 + i] = static_cast<uint8_t>(SimNode::AbortValueRange >> (8 * i));
    return refusal;
}

void SimCanPeer::Receive(const CanMessage& frame, int64_t nowMs)
{
    const uint8_t sender = Node.Node(); // a node change answers from the old address
    const std::optional<CanMessage> reply = Answer(frame, nowMs);
    if (!reply)
        return;
    const int64_t due = nowMs + Faults.DelayMs;
    // Frames due at the same time leave in the order queued.
    if (Faults.ReportBeforeReply)
        Queue(due, Node.CanReport(Node.Position(nowMs)), sender);
    if (Faults.StaleReply) {
        // What a read of another object answered earlier, arriving late.
        CanMessage read = frame;
        read.Len = 8;
        const uint16_t other = reply->Data[1] == 0x0B && reply->Data[2] == 0x10 ? 0x6002 : 0x100B;
        const uint8_t request[8] = {0x40, uint8_t(other), uint8_t(other >> 8), 0, 0, 0, 0, 0};
        std::memcpy(read.Data, request, 8);
        if (auto stale = Node.HandleCan(read, nowMs))
            Queue(due, *stale, sender);
    }
    Queue(due, *reply, sender);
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
