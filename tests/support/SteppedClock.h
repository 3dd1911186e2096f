#pragma once
#include "link/TClock.h"

#include <atomic>
#include <mutex>
#include <vector>

// A clock a test drives: it stands still until a thread sleeps on it, then jumps, calling on
// that thread each watcher whose time comes on the way, in time order, with the clock reading
// that time. One thread drives it (the one that runs the plan and the link's exchanges);
// others may read it.
class SteppedClock : public TClock {
public:
    // Starts at 1000 s, so no time in a test is near zero.
    explicit SteppedClock(int64_t startUs = 1000000000) : Now(startUs) {}

    int64_t NowUs() const override { return Now.load(); }
    void SleepUntilUs(int64_t untilUs) override;
    bool Driven() const override { return true; }
    void AddWatcher(Watcher* w) override;
    void RemoveWatcher(Watcher* w) override;

    // How often the clock was moved by a sleep, since it was made.
    int64_t Sleeps() const { return SleepCount.load(); }

private:
    std::atomic<int64_t> Now;
    std::atomic<int64_t> SleepCount{0};
    std::mutex Lock; // the watchers
    std::vector<Watcher*> Watchers;
};
