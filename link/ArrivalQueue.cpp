/*
 * Keeps unread bytes in one buffer and the arrival boundaries in a deque of marks, tied together
 * by running totals: Pushed - Taken bytes wait, starting at Pos. Push adds a mark per arrival;
 * Take and DropOldest retire a mark once Taken reaches its End. One mutex covers this state, and
 * wake-ups are sent after it is released.
 */
#include "link/ArrivalQueue.h"

#include <algorithm>
#include <cstring>

ArrivalQueue::ArrivalQueue(int64_t maxBytes) : MaxBytes(std::max<int64_t>(1, maxBytes)) {}

void ArrivalQueue::Push(const char* data, int64_t n, ArrivalTime at)
{
    if (n <= 0)
        return;
    {
        std::lock_guard lock(Lock);
        // Compact only once half the buffer is read, so a push costs O(1) amortised.
        if (Pos > 0 && Pos >= Bytes.size() / 2) {
            Bytes.remove(0, Pos);
            Pos = 0;
        }
        Bytes.append(data, n);
        Pushed += n;
        Marks.push_back({Pushed, at});
        if (Pushed - Taken > MaxBytes)
            DropOldest(Pushed - Taken - MaxBytes);
    }
    Arrived.notify_all();
}

// The caller holds Lock. An arrival dropped only in part keeps its mark, so its remaining bytes
// still carry their time.
void ArrivalQueue::DropOldest(int64_t n)
{
    Pos += n;
    Taken += n;
    while (!Marks.empty() && Marks.front().End <= Taken)
        Marks.pop_front();
}

void ArrivalQueue::Interrupt()
{
    {
        std::lock_guard lock(Lock);
        Interrupted = true;
    }
    Arrived.notify_all();
}

void ArrivalQueue::Rearm()
{
    std::lock_guard lock(Lock);
    Interrupted = false;
}

int64_t ArrivalQueue::Take(uint8_t* out, int64_t max, ArrivalTime* at)
{
    std::lock_guard lock(Lock);
    if (Marks.empty() || max <= 0)
        return 0;
    const Mark& m = Marks.front();
    // Stops at the arrival's end: after pushes of 10 and 5 bytes with Taken at 12, End is 15 and
    // at most 3 bytes go out.
    const int64_t n = std::min(max, m.End - Taken);
    std::memcpy(out, Bytes.constData() + Pos, static_cast<size_t>(n));
    if (at)
        *at = m.At;
    Pos += n;
    Taken += n;
    if (m.End == Taken)
        Marks.pop_front();
    if (Marks.empty()) {
        Bytes.clear();
        Pos = 0;
    }
    return n;
}

int64_t ArrivalQueue::Size() const
{
    std::lock_guard lock(Lock);
    return Pushed - Taken;
}

bool ArrivalQueue::Wait(int timeoutMs)
{
    std::unique_lock lock(Lock);
    Arrived.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                     [this] { return Pushed > Taken || Interrupted; });
    return Pushed > Taken;
}

void ArrivalQueue::Clear()
{
    std::lock_guard lock(Lock);
    Taken = Pushed;
    Marks.clear();
    Bytes.clear();
    Pos = 0;
}
