#pragma once
#include "link/CanDevice.h"
#include "sim/SimFaults.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class SimNode;

// The node on a CAN bus: takes the tool's frames, and hands out replies and reports when they
// are due, with the fault options applied. Not thread-safe; the owner holds the node's lock.
class SimCanPeer {
public:
    SimCanPeer(SimNode& node, const SimFaults& faults);

    void Receive(const CanMessage& frame, int64_t nowMs);
    // Frames due up to nowMs, oldest first; reports only when withReports.
    std::vector<CanMessage> TakeDue(int64_t nowMs, bool withReports = true);
    // When the next frame is due (-1: none), counting reports only when withReports.
    int64_t NextDueMs(bool withReports = true) const;
    void Clear() { Pending.clear(); }

private:
    // The node's reply to a frame, with RefuseWrites applied.
    std::optional<CanMessage> Answer(const CanMessage& frame, int64_t nowMs);
    void Queue(int64_t dueMs, CanMessage frame, uint8_t sender);

    SimNode& Node;
    SimFaults Faults;
    std::multimap<int64_t, CanMessage> Pending;
};
