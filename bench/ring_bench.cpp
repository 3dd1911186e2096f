// Frames handed from the receive thread to the GUI thread through the CAN receive ring,
// against the same hand-over through a ring guarded by a mutex (the alternative we did not
// take).
#include "link/TCanRxThread.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr int FramesPerRun = 1 << 20;

// The plain mutex ring: same capacity and drop-oldest rule.
class MutexRing {
public:
    void Push(const CanMessage& m)
    {
        std::lock_guard<std::mutex> lock(M);
        const int next = (W + 1) % Slots;
        if (next == R)
            R = (R + 1) % Slots;
        Ring[W] = m;
        W = next;
    }
    bool Pop(CanMessage& m)
    {
        std::lock_guard<std::mutex> lock(M);
        if (R == W)
            return false;
        m = Ring[R];
        R = (R + 1) % Slots;
        return true;
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(M);
        return (W - R + Slots) % Slots;
    }

private:
    static constexpr int Slots = TCanRxThread::RingSlots;
    std::mutex M;
    std::array<CanMessage, Slots> Ring;
    int R = 0, W = 0;
};

struct LockFree {
    std::atomic<bool> ext{false}, busy{false}, pending{false};
    TCanRxThread rx{nullptr, ext, busy, pending};
    void Push(const CanMessage& m) { rx.PushCanMessage(m); }
    bool Pop(CanMessage& m) { return rx.PopCanMessage(m); }
    int Count() { return rx.Count(); }
};

// The receive thread's way: a batch as one receive call returns it, published at once.
template <int Batch>
struct LockFreeBatch : LockFree {
    std::array<CanMessage, Batch> Pending;
    int Held = 0;
    void Push(const CanMessage& m)
    {
        Pending[Held++] = m;
        if (Held == Batch) {
            rx.PushCanMessages(Pending.data(), Held);
            Held = 0;
        }
    }
    int Count() { return rx.Count() + Held; }
};

// Producer and consumer on two threads; the producer holds back while the ring is full so
// that every frame is delivered and the figure is the hand-over rate, not the drop rate.
template <class RingT>
void TwoThreads(benchmark::State& state)
{
    auto ring = std::make_unique<RingT>();
    for (auto _ : state) {
        std::thread consumer([&] {
            CanMessage m;
            int got = 0;
            uint64_t sum = 0;
            while (got < FramesPerRun) {
                if (ring->Pop(m)) {
                    sum += m.Id;
                    ++got;
                } else {
                    std::this_thread::yield(); // let the producer run on a busy machine
                }
            }
            benchmark::DoNotOptimize(sum);
        });
        CanMessage m;
        m.Len = 8;
        for (int i = 0; i < FramesPerRun; ++i) {
            // Counted with the frames a batch still holds, so a batch never overfills.
            while (ring->Count() >= TCanRxThread::RingCapacity - 1)
                std::this_thread::yield();
            m.Id = static_cast<uint32_t>(i);
            ring->Push(m);
        }
        consumer.join();
    }
    state.SetItemsProcessed(state.iterations() * FramesPerRun);
}

// The receive thread overrunning a consumer: every push drops the oldest frame.
template <class RingT>
void Overrun(benchmark::State& state)
{
    auto ring = std::make_unique<RingT>();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> popped{0};
    std::thread consumer([&] {
        CanMessage m;
        while (!stop.load(std::memory_order_relaxed))
            if (ring->Pop(m))
                popped.fetch_add(1, std::memory_order_relaxed);
    });
    CanMessage m;
    for (auto _ : state) {
        for (int i = 0; i < FramesPerRun; ++i) {
            m.Id = static_cast<uint32_t>(i);
            ring->Push(m);
        }
    }
    stop.store(true);
    consumer.join();
    state.SetItemsProcessed(state.iterations() * FramesPerRun);
    state.counters["popped_share"] =
        double(popped.load()) / double(state.iterations() * FramesPerRun);
}

void SameThread(benchmark::State& state)
{
    LockFree ring;
    CanMessage m;
    for (auto _ : state) {
        ring.Push(m);
        ring.Pop(m);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(TwoThreads<LockFree>)->Name("handover/lockfree")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TwoThreads<LockFreeBatch<16>>)->Name("handover/lockfree_batch16")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TwoThreads<LockFreeBatch<64>>)->Name("handover/lockfree_batch64")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TwoThreads<MutexRing>)->Name("handover/mutex")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Overrun<LockFree>)->Name("overrun/lockfree")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Overrun<MutexRing>)->Name("overrun/mutex")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SameThread)->Name("push_pop_same_thread");

BENCHMARK_MAIN();
