// The report poll shared by the main window and the command line: one tick reads all that
// waits (not a fixed number of reports), in order, and counts the frames a full receive ring
// had to drop instead of losing them silently.
#include "link/TCanLink.h"
#include "link/TCanRxThread.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "node/TReportPoll.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A device on a bus where nothing arrives: the test hands frames to the ring itself.
class QuietCan : public CanDevice {
public:
    int Open() override { return 1; }
    int Init(const CanDeviceInit&) override { return 1; }
    int Start() override { return 1; }
    int Receive(CanDeviceFrame*, int, int waitMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 5)));
        return 0;
    }
    int Transmit(const CanDeviceFrame*, int) override { return 1; }
    int Clear() override { return 1; }
    int Close() override { return 1; }
};

CanMessage Report(uint8_t node, int16_t tenths)
{
    CanMessage m;
    m.Id = 0x180u + node;
    m.Len = 4;
    m.Data[0] = uint8_t(tenths & 0xFF);
    m.Data[1] = uint8_t((tenths >> 8) & 0xFF);
    m.At = std::chrono::steady_clock::now(); // as the receive thread stamps it
    return m;
}

class ReportPollTest : public ::testing::Test {
protected:
    ReportPollTest() : serial(settings), link(settings, serial), ops(settings, serial, link, QLocale::c())
    {
        settings.IsCAN = true;
        settings.NodeAddr = 5;
        link.SetDeviceFactory([](const CommSettings&) { return std::make_unique<QuietCan>(); });
    }
    // Frames as the receive thread hands them over: queued, then the arrival flag.
    void Arrive(int first, int count)
    {
        std::vector<CanMessage> msgs;
        for (int i = first; i < first + count; ++i)
            msgs.push_back(Report(5, int16_t(i)));
        link.CanRxThread()->PushCanMessages(msgs.data(), int(msgs.size()));
        link.SetInputPending(true);
    }
    static QString Shown(int tenths) { return ValueFormat::Tenths3(int16_t(tenths), QLocale::c()); }

    CommSettings settings;
    TSerialMod serial;
    TCanLink link;
    TNodeOps ops;
};

} // namespace

TEST_F(ReportPollTest, OneTickReadsEverythingWaitingInOrder)
{
    ASSERT_TRUE(link.OpenCanDevice(5));
    TReportPoll poll(ops);
    poll.Restart();
    // More than a tick of the old fixed count, and as much as the ring holds.
    for (const int waiting : {1, 100, 101, 1500, TCanRxThread::RingCapacity}) {
        Arrive(1, waiting);
        std::vector<QString> shown;
        const TReportPoll::Tick tick =
            poll.Poll([&](const QString& p, const ArrivalTime&) { shown.push_back(p); });
        EXPECT_TRUE(tick.Drained) << waiting;
        EXPECT_EQ(tick.Read, waiting);
        EXPECT_EQ(tick.NewlyLost, 0u) << waiting;
        ASSERT_EQ(int(shown.size()), waiting);
        EXPECT_EQ(shown.front(), Shown(1));
        EXPECT_EQ(shown.back(), Shown(waiting));
    }
    EXPECT_EQ(poll.Lost(), 0u);
}

TEST_F(ReportPollTest, FramesAFullRingDroppedAreCountedOnce)
{
    ASSERT_TRUE(link.OpenCanDevice(5));
    TReportPoll poll(ops);
    poll.Restart();
    constexpr int Sent = 2600;
    Arrive(1, Sent);
    std::vector<QString> shown;
    TReportPoll::Tick tick =
        poll.Poll([&](const QString& p, const ArrivalTime&) { shown.push_back(p); });
    const uint64_t dropped = uint64_t(Sent - TCanRxThread::RingCapacity);
    EXPECT_EQ(tick.NewlyLost, dropped);
    EXPECT_EQ(poll.Lost(), dropped);
    // The newest stay, in order.
    ASSERT_EQ(int(shown.size()), TCanRxThread::RingCapacity);
    EXPECT_EQ(shown.front(), Shown(Sent - TCanRxThread::RingCapacity + 1));
    EXPECT_EQ(shown.back(), Shown(Sent));

    // Said once: the next tick loses nothing new, and the total stays until reports restart.
    Arrive(1, 10);
    tick = poll.Poll({});
    EXPECT_EQ(tick.Read, 10);
    EXPECT_EQ(tick.NewlyLost, 0u);
    EXPECT_EQ(poll.Lost(), dropped);
    poll.Restart();
    EXPECT_EQ(poll.Lost(), 0u);
}

TEST_F(ReportPollTest, ADropWhileNobodyPolledIsForgottenOnRestart)
{
    ASSERT_TRUE(link.OpenCanDevice(5));
    // Reports of a node nobody watched overran the ring before the poll started.
    Arrive(1, TCanRxThread::RingSlots + 50);
    link.CanRxThread()->FlushCanMessages();
    TReportPoll poll(ops);
    poll.Restart();
    Arrive(1, 20);
    const TReportPoll::Tick tick = poll.Poll({});
    EXPECT_EQ(tick.Read, 20);
    EXPECT_EQ(tick.NewlyLost, 0u);
}
