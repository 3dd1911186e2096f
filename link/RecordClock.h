#pragma once
#include <chrono>
#include <cstdint>

// Wall-clock stamps from the monotonic clock: the epoch is read once, so stamps never go
// backwards when the system clock is set, and taking one is cheap.
class RecordClock {
public:
    RecordClock();
    // Microseconds since the epoch (UTC).
    int64_t NowUs() const;
    // The same moment as NowUs() at that monotonic time point.
    int64_t ToEpochUs(std::chrono::steady_clock::time_point at) const;

private:
    int64_t EpochUs;
    std::chrono::steady_clock::time_point Start;
};
