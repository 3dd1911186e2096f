// The cycle driver the window and the command line share, on a session with the simulated
// node: set-points in turn and counted, an end when the count is reached, and no set-point
// while something else holds the line.
#include "node/TCycleDriver.h"
#include "node/TNodeOps.h"
#include "node/TNodeSession.h"
#include "settings/CommSettings.h"
#include "sim/SimNode.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class CycleDriverTest : public testing::Test {
protected:
    CycleDriverTest() : Session(Settings()), Driver(Session, [this](int16_t pwm) { return Send(pwm); })
    {
        Session.UseSimulatedNode(std::make_shared<SimNode>());
    }
    void SetUp() override { ASSERT_TRUE(Session.Open(false).Ok); }

    static CommSettings Settings()
    {
        CommSettings s;
        s.PortNo = 1;
        s.SerialBaud = 115200;
        s.NodeAddr = 1;
        s.PWM1 = 100;
        s.PWM2 = -100;
        s.Inter = 5;
        return s;
    }
    NodeOutcome Send(int16_t pwm)
    {
        Sent.push_back(pwm);
        return Session.Ops().SendPwm(pwm, {1, 0});
    }

    TNodeSession Session;
    TCycleDriver Driver;
    std::vector<int16_t> Sent;
};

TEST_F(CycleDriverTest, ACountedRunSendsBothSetPointsInTurnAndEnds)
{
    CommSettings s = Settings();
    s.Timers = 2;
    QSignalSpy finished(&Driver, &TCycleDriver::Finished);
    std::vector<TCycleDriver::Step> steps;
    QObject::connect(&Driver, &TCycleDriver::Stepped, [&](const TCycleDriver::Step& step) { steps.push_back(step); });
    Driver.Start(s);
    EXPECT_EQ(Driver.Cycle().CountText(), QStringLiteral("2"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(Sent, (std::vector<int16_t>{100, -100, 100, -100}));
    ASSERT_EQ(steps.size(), 4u);
    for (const TCycleDriver::Step& step : steps) {
        EXPECT_TRUE(step.Outcome.Ok());
        EXPECT_TRUE(step.Counted);
    }
    EXPECT_TRUE(steps[1].Tick.CountChanged && !steps[1].Tick.Stop);
    EXPECT_TRUE(steps[3].Tick.CountChanged && steps[3].Tick.Stop);
    EXPECT_EQ(Driver.Cycle().CountText(), QStringLiteral("0"));
    EXPECT_FALSE(Driver.Running());
    EXPECT_FALSE(Driver.Timer().isActive());
}

TEST_F(CycleDriverTest, NothingGoesOutWhileTheLineIsHeldAndTheCycleGoesOnWhereItStopped)
{
    QSignalSpy paused(&Driver, &TCycleDriver::Paused);
    QSignalSpy resumed(&Driver, &TCycleDriver::Resumed);
    QSignalSpy stepped(&Driver, &TCycleDriver::Stepped);
    Driver.Start(Settings()); // endless
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sent.size() >= 3; }, 10000));
    Session.Hold(QStringLiteral("a scan"), true);
    ASSERT_TRUE(paused.wait(10000));
    EXPECT_EQ(paused.at(0).at(0).value<TCycleDriver::Wait>(), TCycleDriver::Wait::LineHeld);
    const std::vector<int16_t> before = Sent;
    // Ticks fall due and are waited out: one pause said, no set-point sent.
    const int ticksSeen = stepped.count();
    QTest::qWait(50);
    EXPECT_EQ(paused.count(), 1);
    EXPECT_EQ(Sent, before);
    EXPECT_EQ(stepped.count(), ticksSeen);

    Session.Release();
    ASSERT_TRUE(resumed.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sent.size() > before.size(); }, 10000));
    // The next set-point is the one the pause kept back.
    EXPECT_EQ(Sent[before.size()], before.back() == 100 ? -100 : 100);
    Driver.Stop();
    EXPECT_FALSE(Driver.Timer().isActive());
}

// The settings confirmed for another node (or link) while the cycle runs end it: nothing goes
// to the node it was not started for.
TEST_F(CycleDriverTest, ALinkOpenedForAnotherNodeEndsTheCycleBeforeItSendsThere)
{
    QSignalSpy changed(&Driver, &TCycleDriver::LinkChanged);
    Driver.Start(Settings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Sent.size() >= 2; }, 10000));
    CommSettings other = Session.Settings();
    other.NodeAddr = 5;
    Session.UseSettings(other);
    ASSERT_TRUE(Session.Open(true).Ok);
    const size_t before = Sent.size();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(Sent.size(), before);
    EXPECT_FALSE(Driver.Running());
    EXPECT_FALSE(Driver.Timer().isActive());
}

} // namespace
