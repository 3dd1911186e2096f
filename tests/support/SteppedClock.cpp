#include "tests/support/SteppedClock.h"

#include <algorithm>

void SteppedClock::AddWatcher(Watcher* w)
{
    std::lock_guard hold(Lock);
    Watchers.push_back(w);
}

void SteppedClock::RemoveWatcher(Watcher* w)
{
    std::lock_guard hold(Lock);
    Watchers.erase(std::remove(Watchers.begin(), Watchers.end(), w), Watchers.end());
}

void SteppedClock::SleepUntilUs(int64_t untilUs)
{
    ++SleepCount;
    // A watcher that stays due after its call must not hold the clock at one time for ever.
    int atSameTime = 0;
    int64_t last = -1;
    for (;;) {
        Watcher* next = nullptr;
        int64_t due = -1;
        {
            std::lock_guard hold(Lock);
            for (Watcher* w : Watchers) {
                const int64_t d = w->NextDueUs();
                if (d >= 0 && d <= untilUs && (due < 0 || d < due)) {
                    due = d;
                    next = w;
                }
            }
        }
        if (!next)
            break;
        due = std::max(due, Now.load());
        atSameTime = due == last ? atSameTime + 1 : 0;
        if (atSameTime > 1000)
            break;
        last = due;
        Now.store(due);
        next->Due();
    }
    Now.store(std::max(Now.load(), untilUs));
}
