#include "link/TCanRxThread.h"

#include "link/LinkLog.h"

#include <algorithm>
#include <chrono>
#include <cstring>

TCanRxThread::TCanRxThread(CanDevice* device, const std::atomic<bool>& isExt,
                           const std::atomic<bool>& canBusy, std::atomic<bool>& rxPending)
    : Device(device), IsExt(isExt), CanBusy(canBusy), CanRxPending(rxPending)
{
}

TCanRxThread::~TCanRxThread()
{
    Stop();
}

void TCanRxThread::Start()
{
    if (Worker.joinable() || !Device)
        return;
    StopRequested.store(false);
    Worker = std::thread([this] { Run(); });
}

void TCanRxThread::Stop()
{
    StopRequested.store(true);
    if (Worker.joinable())
        Worker.join();
}

void TCanRxThread::Run()
{
    bool failing = false;
    while (!StopRequested.load(std::memory_order_relaxed)) {
        const int n = Device->Receive(Received.data(), ReceiveCapacity, ReceiveWaitMs);
        if (n > 0) {
            failing = false;
            Deliver(Received.data(), std::min(n, ReceiveCapacity));
            continue;
        }
        if (n < 0 && !failing && !StopRequested.load()) {
            failing = true;
            if (OnError)
                OnError();
        }
        // A device that returns at once must not make this loop spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TCanRxThread::Deliver(const CanDeviceFrame* frames, int n)
{
    bool raise = false;
    const ArrivalTime given = Device ? Device->ReceivedAt() : ArrivalTime{};
    const ArrivalTime at = given != ArrivalTime{} ? given : std::chrono::steady_clock::now();
    uint64_t w = Write.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        const CanDeviceFrame& f = frames[i];
        const bool extended = f.ExternFlag != 0;
        if (extended != IsExt.load(std::memory_order_relaxed))
            continue; // the other format is not ours
        CanMessage msg;
        msg.Extended = f.ExternFlag;
        msg.Id = f.Id;
        msg.Len = std::min<uint8_t>(f.DataLen, 8);
        std::memcpy(msg.Data, f.Data, 8);
        msg.At = at;
        Store(msg, w++);
        raise = raise || !CanBusy.load();
    }
    Publish(w);
    // Raised after the frames are visible, so a poll that sees the flag finds them.
    if (raise) {
        CanRxPending.store(true);
        if (OnPending)
            OnPending();
    }
}

bool TCanRxThread::PushCanMessage(const CanMessage& msg)
{
    PushCanMessages(&msg, 1);
    return true;
}

int TCanRxThread::PushCanMessages(const CanMessage* msgs, int n)
{
    uint64_t w = Write.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        Store(msgs[i], w++);
    Publish(w);
    return n;
}

void TCanRxThread::Store(const CanMessage& msg, uint64_t w)
{
    if (w - ReadSeen >= RingCapacity) {
        uint64_t r = Read.load(std::memory_order_acquire);
        // Full: drop the oldest unless the consumer has made room meanwhile. Within a batch
        // the oldest may be a frame not yet published; the consumer never reads past Write.
        while (w - r >= RingCapacity) {
            if (Read.compare_exchange_weak(r, r + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
                Dropped.fetch_add(1, std::memory_order_relaxed);
                qCDebug(LinkCan) << "CAN frame lost: the receive ring is full";
                break;
            }
        }
        ReadSeen = std::max(r, ReadSeen);
    }
    // A consumer that sees any part of the new contents must also see the drop above, so
    // its compare-and-swap on the stale index fails.
    std::atomic_thread_fence(std::memory_order_release);
    uint64_t body = 0;
    std::memcpy(&body, msg.Data, 8);
    Slot& s = Ring[w % RingSlots];
    s.Head.store(uint64_t(msg.Id) | uint64_t(msg.Extended) << 32 | uint64_t(msg.Len) << 40,
                 std::memory_order_relaxed);
    s.Body.store(body, std::memory_order_relaxed);
    s.At.store(msg.At.time_since_epoch().count(), std::memory_order_relaxed);
}

void TCanRxThread::Publish(uint64_t w)
{
    if (w == Write.load(std::memory_order_relaxed))
        return; // nothing new (a batch of the other format only)
    // Sequentially consistent with the waiter count below, so a sleeping consumer is never
    // missed.
    Write.store(w, std::memory_order_seq_cst);
    if (Waiters.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard<std::mutex> lock(WaitMutex); }
        WaitCv.notify_all();
    }
}

bool TCanRxThread::PopCanMessage(CanMessage& msg)
{
    uint64_t r = Read.load(std::memory_order_acquire);
    while (true) {
        if (r >= WriteSeen) {
            WriteSeen = Write.load(std::memory_order_acquire);
            if (r >= WriteSeen)
                return false;
        }
        const Slot& s = Ring[r % RingSlots];
        const uint64_t head = s.Head.load(std::memory_order_relaxed);
        const uint64_t body = s.Body.load(std::memory_order_relaxed);
        const int64_t at = s.At.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (Read.compare_exchange_strong(r, r + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            msg.Id = static_cast<uint32_t>(head);
            msg.Extended = static_cast<uint8_t>(head >> 32);
            msg.Len = static_cast<uint8_t>(head >> 40);
            std::memcpy(msg.Data, &body, 8);
            msg.At = ArrivalTime(ArrivalTime::duration(at));
            return true;
        }
        // The producer dropped that frame while we read it: r now holds the new index.
    }
}

void TCanRxThread::FlushCanMessages()
{
    uint64_t r = Read.load(std::memory_order_acquire);
    while (true) {
        // Loaded after r, so never below it: the read index only ever moves forward.
        const uint64_t w = Write.load(std::memory_order_acquire);
        WriteSeen = w;
        if (r >= w || Read.compare_exchange_weak(r, w, std::memory_order_acq_rel,
                                                 std::memory_order_acquire))
            return;
    }
}

int TCanRxThread::Count() const
{
    const uint64_t r = Read.load(std::memory_order_acquire);
    const uint64_t w = Write.load(std::memory_order_acquire);
    return w > r ? static_cast<int>(w - r) : 0;
}

bool TCanRxThread::WaitForMessage(int timeoutMs)
{
    auto waiting = [this] {
        return Write.load(std::memory_order_seq_cst) > Read.load(std::memory_order_acquire);
    };
    if (waiting())
        return true;
    if (timeoutMs <= 0)
        return false;
    Waiters.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> lock(WaitMutex);
        WaitCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), waiting);
    }
    Waiters.fetch_sub(1, std::memory_order_seq_cst);
    return waiting();
}
