#pragma once
#include "link/RecordClock.h"

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// Received bytes handed from the thread that reads a port to the thread that owns the link,
// each arrival with the moment it was read. One producer (Push, Interrupt) and one consumer
// (Take, Size, Wait); Clear and Rearm from either while the other is quiet. A wait sleeps on a
// condition variable: it costs no CPU and sees an arrival at once.
class ArrivalQueue {
public:
    // Input kept unread at most; the oldest bytes go first beyond it.
    explicit ArrivalQueue(int64_t maxBytes = 1 << 20);

    // Appends bytes that arrived at `at` and wakes a waiting consumer.
    void Push(const char* data, int64_t n, ArrivalTime at);
    // Wakes a waiting consumer without bytes (the port failed); later waits return at once
    // until Rearm.
    void Interrupt();
    void Rearm();

    // Takes bytes of one arrival, at most max: 0 when none wait. *at (when given) is when
    // they arrived.
    int64_t Take(uint8_t* out, int64_t max, ArrivalTime* at = nullptr);
    int64_t Size() const;
    // Sleeps until bytes wait, the queue is interrupted or the time passes; true when bytes
    // wait.
    bool Wait(int timeoutMs);
    void Clear();

private:
    struct Mark {
        int64_t End; // count of bytes pushed when this arrival's last byte came
        ArrivalTime At;
    };
    void DropOldest(int64_t n);

    mutable std::mutex Lock;
    std::condition_variable Arrived;
    QByteArray Bytes; // the unread bytes start at Pos
    qsizetype Pos = 0;
    std::deque<Mark> Marks;
    int64_t Pushed = 0; // bytes pushed since made
    int64_t Taken = 0;  // bytes taken or dropped since made
    bool Interrupted = false;
    const int64_t MaxBytes;
};
