// The receive ring on its own: order, overflow, flush, the consumer's wait, and a producer
// racing a consumer that pops and flushes (also run under ThreadSanitizer).
#include "link/TCanRxThread.h"

#include <gtest/gtest.h>

#include <vector>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

CanMessage MessageFor(uint32_t seq)
{
    CanMessage m;
    m.Extended = seq & 1;
    m.Id = seq & 0x1FFFFFFF;
    m.Len = static_cast<uint8_t>(seq % 9);
    for (int i = 0; i < 8; ++i)
        m.Data[i] = static_cast<uint8_t>(seq >> (i % 4 * 8)) ^ static_cast<uint8_t>(i);
    return m;
}

bool SameMessage(const CanMessage& a, const CanMessage& b)
{
    return a.Extended == b.Extended && a.Id == b.Id && a.Len == b.Len
           && std::memcmp(a.Data, b.Data, 8) == 0;
}

struct Ring {
    std::atomic<bool> isExt{false}, busy{false}, pending{false};
    std::unique_ptr<TCanRxThread> rx =
        std::make_unique<TCanRxThread>(nullptr, isExt, busy, pending);
};

} // namespace

TEST(CanRxRing, KeepsEveryFieldOfAFrame)
{
    Ring r;
    CanMessage ext;
    ext.Extended = 1;
    ext.Id = 0x1FFFFFFF;
    ext.Len = 8;
    for (int i = 0; i < 8; ++i)
        ext.Data[i] = static_cast<uint8_t>(0xF0 + i);
    CanMessage empty;
    empty.Id = 0x7FF;
    for (const CanMessage& m : {ext, empty, MessageFor(12345)}) {
        ASSERT_TRUE(r.rx->PushCanMessage(m));
        CanMessage out;
        ASSERT_TRUE(r.rx->PopCanMessage(out));
        EXPECT_TRUE(SameMessage(m, out)) << m.Id;
    }
    CanMessage out;
    EXPECT_FALSE(r.rx->PopCanMessage(out));
}

TEST(CanRxRing, OverflowKeepsTheNewest1999InOrder)
{
    // One at a time, in receive batches, and in batches larger than the ring itself (one
    // receive call may hand over 2000 frames).
    for (int batch : {1, 64, 2000, 2500}) {
        Ring r;
        std::vector<CanMessage> msgs;
        for (uint32_t i = 1; i <= 2500; ++i)
            msgs.push_back(MessageFor(i));
        for (size_t at = 0; at < msgs.size(); at += size_t(batch)) {
            const int n = int(std::min(msgs.size() - at, size_t(batch)));
            EXPECT_EQ(r.rx->PushCanMessages(msgs.data() + at, n), n);
        }
        EXPECT_EQ(r.rx->Count(), TCanRxThread::RingCapacity) << batch;
        CanMessage out;
        for (uint32_t expect = 2500 - 1999 + 1; expect <= 2500; ++expect) {
            ASSERT_TRUE(r.rx->PopCanMessage(out)) << batch << " " << expect;
            ASSERT_TRUE(SameMessage(out, MessageFor(expect))) << batch << " " << expect;
        }
        EXPECT_FALSE(r.rx->PopCanMessage(out)) << batch;
        // Every frame that went is counted, once.
        EXPECT_EQ(r.rx->TakeDropped(), 2500u - 1999u) << batch;
        EXPECT_EQ(r.rx->TakeDropped(), 0u) << batch;
    }
}

TEST(CanRxRing, FlushDropsWhatWaitsAndTheRingGoesOn)
{
    Ring r;
    for (uint32_t i = 1; i <= 2100; ++i) // wrapped and full
        r.rx->PushCanMessage(MessageFor(i));
    r.rx->FlushCanMessages();
    CanMessage out;
    EXPECT_FALSE(r.rx->PopCanMessage(out));
    EXPECT_EQ(r.rx->Count(), 0);
    // A flush is asked for: only what the full ring pushed out counts as lost.
    EXPECT_EQ(r.rx->TakeDropped(), 2100u - 1999u);
    r.rx->FlushCanMessages(); // on an empty ring too
    r.rx->PushCanMessage(MessageFor(7));
    ASSERT_TRUE(r.rx->PopCanMessage(out));
    EXPECT_TRUE(SameMessage(out, MessageFor(7)));
}

TEST(CanRxRing, WaitEndsOnPushOrTimeout)
{
    Ring r;
    EXPECT_FALSE(r.rx->WaitForMessage(20));
    std::atomic<bool> waiting{false};
    std::thread producer([&] {
        while (!waiting.load())
            std::this_thread::yield();
        r.rx->PushCanMessage(MessageFor(3));
    });
    waiting.store(true);
    // Generous: the push wakes the wait long before this.
    EXPECT_TRUE(r.rx->WaitForMessage(30000));
    producer.join();
    CanMessage out;
    EXPECT_TRUE(r.rx->PopCanMessage(out));
}

// The producer overruns the consumer again and again while it pops and sometimes flushes.
// Every frame taken must be whole (its contents match its sequence number) and newer than the
// last one taken.
TEST(CanRxRing, ConcurrentOverflowPopAndFlushNeverTearOrReorder)
{
    Ring r;
    constexpr uint32_t Total = 300000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t i = 1; i <= Total; ++i)
            r.rx->PushCanMessage(MessageFor(i));
        done.store(true);
    });
    uint32_t last = 0;
    uint64_t taken = 0, flushes = 0;
    CanMessage out;
    auto check = [&]() -> bool {
        const uint32_t seq = out.Id;
        if (seq <= last || !SameMessage(out, MessageFor(seq)))
            return false;
        last = seq;
        ++taken;
        return true;
    };
    while (!done.load()) {
        if (r.rx->PopCanMessage(out) && !check()) {
            ADD_FAILURE() << "after " << last << " got " << out.Id;
            break;
        }
        if ((taken + flushes) % 997 == 0) {
            ++flushes;
            r.rx->FlushCanMessages();
        }
    }
    producer.join();
    while (r.rx->PopCanMessage(out)) {
        ASSERT_TRUE(check());
    }
    EXPECT_GT(taken, 0u);
    EXPECT_LE(last, Total);
}

TEST(CanRxRing, EveryFrameIsTakenOrCountedDroppedUnderRace)
{
    Ring r;
    constexpr uint32_t Total = 300000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t i = 1; i <= Total; i += 50) {
            CanMessage batch[50];
            for (uint32_t k = 0; k < 50; ++k)
                batch[k] = MessageFor(i + k);
            r.rx->PushCanMessages(batch, 50);
        }
        done.store(true);
    });
    uint64_t taken = 0;
    uint64_t dropped = 0;
    CanMessage out;
    while (!done.load()) {
        if (r.rx->PopCanMessage(out))
            ++taken;
        dropped += r.rx->TakeDropped();
    }
    producer.join();
    while (r.rx->PopCanMessage(out))
        ++taken;
    dropped += r.rx->TakeDropped();
    EXPECT_EQ(taken + dropped, Total);
}
