#pragma once
#include "link/CanDevice.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// The CAN receive thread: pulls frames from the device into a ring of 2000 slots (at most
// 1999 waiting; the oldest is dropped when full) that the GUI thread empties. Each frame is
// stamped with the moment the device handed it over.
//
// The ring has one producer (PushCanMessage, the receive thread) and one consumer
// (PopCanMessage, FlushCanMessages, WaitForMessage: the GUI thread). It is lock-free: the
// indices count up without wrapping, slot contents are atomic words, and both the producer's
// drop of the oldest frame and the consumer's pop and flush move the read index by
// compare-and-swap, so a pop never returns a slot the producer is overwriting. The write
// index is published once per received batch, so the consumer's cache line is disturbed
// once per batch rather than once per frame.
class TCanRxThread {
public:
    static constexpr int RingSlots = 2000;
    static constexpr int RingCapacity = RingSlots - 1;
    static constexpr int ReceiveCapacity = 2000;
    static constexpr int ReceiveWaitMs = 200;

    // The flags belong to the link; isExt is read for every frame, canBusy decides whether
    // rxPending is raised. device may be null when only the ring is used.
    TCanRxThread(CanDevice* device, const std::atomic<bool>& isExt,
                 const std::atomic<bool>& canBusy, std::atomic<bool>& rxPending);
    ~TCanRxThread(); // stops and joins
    TCanRxThread(const TCanRxThread&) = delete;
    TCanRxThread& operator=(const TCanRxThread&) = delete;

    // Called on the receive thread: once per received batch that raised rxPending, and once
    // when the device starts failing. Set them before Start.
    void SetPendingCallback(std::function<void()> callback) { OnPending = std::move(callback); }
    void SetErrorCallback(std::function<void()> callback) { OnError = std::move(callback); }

    void Start();
    // Asks the loop to end and joins it; takes at most one receive wait.
    void Stop();
    // Asks the loop to end without waiting: a device closed next is no failure.
    void RequestStop() { StopRequested.store(true); }
    bool IsRunning() const { return Worker.joinable(); }

    // Producer side. Always true; drops the oldest frame when the ring is full.
    bool PushCanMessage(const CanMessage& msg);
    // Producer side: n frames in order, made visible to the consumer at once; the oldest go
    // when the ring is full. Returns n.
    int PushCanMessages(const CanMessage* msgs, int n);
    // Consumer side. True when a frame was taken.
    bool PopCanMessage(CanMessage& msg);
    // Consumer side: every waiting frame is gone.
    void FlushCanMessages();
    // Consumer side: sleeps until a frame is waiting or the time passes; true when one waits.
    bool WaitForMessage(int timeoutMs);
    int Count() const;
    // Consumer side: frames dropped because the ring was full, since the last call.
    uint64_t TakeDropped() { return Dropped.exchange(0, std::memory_order_relaxed); }

private:
    void Run();
    void Deliver(const CanDeviceFrame* frames, int n);
    // Producer side: writes the frame into the slot of index w (not yet visible), dropping the
    // oldest waiting frame first when the ring is full.
    void Store(const CanMessage& msg, uint64_t w);
    // Producer side: frames below w become visible, and a waiting consumer wakes.
    void Publish(uint64_t w);

    struct alignas(32) Slot {
        std::atomic<uint64_t> Head{0}; // id | extended << 32 | length << 40
        std::atomic<uint64_t> Body{0}; // the 8 data bytes
        std::atomic<int64_t> At{0};    // arrival, steady clock ticks
    };

    CanDevice* Device;
    const std::atomic<bool>& IsExt;
    const std::atomic<bool>& CanBusy;
    std::atomic<bool>& CanRxPending;
    std::function<void()> OnPending;
    std::function<void()> OnError;

    alignas(64) std::atomic<uint64_t> Write{0};
    uint64_t ReadSeen = 0; // producer's last look at Read (a lower bound)
    alignas(64) std::atomic<uint64_t> Read{0};
    uint64_t WriteSeen = 0; // consumer's last look at Write (frames below it are visible)
    alignas(64) std::atomic<int> Waiters{0};
    std::atomic<uint64_t> Dropped{0};
    std::mutex WaitMutex;
    std::condition_variable WaitCv;
    std::array<Slot, RingSlots> Ring;

    std::atomic<bool> StopRequested{false};
    std::thread Worker;
    std::array<CanDeviceFrame, ReceiveCapacity> Received;
};
