#pragma once
#include <cstdint>

// The time the simulated node and the plan runner go by, in microseconds. The programs use the
// steady clock (the one ArrivalTime stamps are taken on). A test drives a clock of its own: it
// stands still until a waiting thread moves it, so a plan that waits seconds runs in moments
// and every time it measures is exact.
//
// A driven clock moves only in SleepUntilUs. What has to act at a time of its own (a
// simulated node's report, a delayed reply) registers a Watcher, which the clock calls, on the
// thread that moves it, when it passes the watcher's due time.
class TClock {
public:
    class Watcher {
    public:
        virtual ~Watcher() = default;
        // The next time this watcher has something to do, -1 for none.
        virtual int64_t NextDueUs() = 0;
        // The clock reads that time now; called without any lock of the clock held.
        virtual void Due() = 0;
    };

    virtual ~TClock() = default;
    virtual int64_t NowUs() const = 0;
    // Returns once the clock reads untilUs or later (at once when it does already).
    virtual void SleepUntilUs(int64_t untilUs) = 0;
    // True for a clock that moves only when a thread sleeps on it.
    virtual bool Driven() const { return false; }
    // Watchers of a driven clock; the steady clock has none (timers serve there).
    virtual void AddWatcher(Watcher*) {}
    virtual void RemoveWatcher(Watcher*) {}

    // The steady clock, for the programs. Thread-safe.
    static TClock& Steady();
};
