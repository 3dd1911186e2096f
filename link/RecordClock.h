#pragma once
#include <chrono>
#include <cstdint>

// When a frame's last byte arrived at the tool (or when a frame was sent): the monotonic clock,
// taken by the thread that received it.
using ArrivalTime = std::chrono::steady_clock::time_point;

// Wall-clock stamps from the monotonic clock: the epoch is read once for the whole process, so
// stamps never go backwards when the system clock is set, every clock turns one moment into the
// same stamp, and taking one is cheap.
class RecordClock {
public:
    RecordClock();
    // Microseconds since the epoch (UTC).
    int64_t NowUs() const;
    // The same moment as NowUs() at that monotonic time point.
    int64_t ToEpochUs(ArrivalTime at) const;

private:
    int64_t EpochUs;
    std::chrono::steady_clock::time_point Start;
};
