#pragma once
#include <atomic>

// Raises a link's busy flag for the length of one exchange, so frames arriving meanwhile are
// not taken for unsolicited reports.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<bool>& flag) : Flag(flag) { Flag.store(true); }
    ~BusyGuard() { Flag.store(false); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::atomic<bool>& Flag;
};
