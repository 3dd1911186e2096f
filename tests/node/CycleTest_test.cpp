/*
 * Drives TCycleTest by hand, with no link and no timer, and checks the set-points, count label and
 * stop flag it gives back. A run sends PWM1 and PWM2 in turn, and one of each makes a cycle. Start
 * comes first; then each tick is either one NextTick call, which counts its set-point as sent, or
 * NextPwm followed by Sent, which is told whether the set-point went out. StoreTimerSettings
 * stands apart: it turns the four typed fields into settings or throws.
 */
#include "node/TCycleTest.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"

#include <gtest/gtest.h>

namespace {

// Three cycles take six ticks. The count falls only on the PWM2 ticks (odd i), so the label reads
// 3, 2, 2, 1, 1, 0, and Stop arrives together with the last PWM2.
TEST(CycleTest, CountedRunAlternatesAndStopsAfterLastCycle)
{
    CommSettings s;
    s.PWM1 = 250;
    s.PWM2 = -300;
    s.Timers = 3;
    TCycleTest cycle;
    cycle.Start(s.Timers);
    EXPECT_EQ(cycle.CountText(), "3");

    const int16_t pwm[6] = {250, -300, 250, -300, 250, -300};
    const char* labels[6] = {"3", "2", "2", "1", "1", "0"};
    for (int i = 0; i < 6; ++i) {
        const TCycleTest::Tick t = cycle.NextTick(s);
        EXPECT_EQ(t.Pwm, pwm[i]) << i;
        EXPECT_EQ(t.CountChanged, i % 2 == 1) << i;
        EXPECT_EQ(t.Stop, i == 5) << i;
        EXPECT_EQ(cycle.CountText(), labels[i]) << i;
    }
}

// Zero and negative counts both run without end. The label starts at "0" even for -4, and
// CycleCount goes up by one after each PWM2, so i starts at 1 to match it.
TEST(CycleTest, EndlessRunCountsUpForZeroAndNegative)
{
    for (int32_t timers : {0, -4}) {
        CommSettings s;
        s.PWM1 = 10;
        s.PWM2 = 20;
        s.Timers = timers;
        TCycleTest cycle;
        cycle.Start(timers);
        EXPECT_EQ(cycle.CountText(), "0");
        for (int i = 1; i <= 50; ++i) {
            EXPECT_EQ(cycle.NextTick(s).Pwm, 10);
            const TCycleTest::Tick t = cycle.NextTick(s);
            EXPECT_EQ(t.Pwm, 20);
            EXPECT_FALSE(t.Stop);
            EXPECT_EQ(cycle.CycleCount, i);
        }
    }
}

// Losing either half spoils the whole cycle, yet the alternation goes on. Here the first two pairs
// lose one set-point each and the count stays at 2; only the last two pairs count, so two cycles
// take eight ticks.
TEST(CycleTest, OnlyCyclesWhoseSetPointsBothWentOutAreCounted)
{
    CommSettings s;
    s.PWM1 = 100;
    s.PWM2 = 200;
    s.Timers = 2;
    TCycleTest cycle;
    cycle.Start(s.Timers);
    // sent: whether each tick's set-point went out; the count after it.
    const struct {
        bool Sent;
        int16_t Pwm;
        const char* Count;
        bool Changed;
        bool Stop;
    } ticks[] = {
        {true, 100, "2", false, false},  {false, 200, "2", false, false}, // PWM2 lost
        {false, 100, "2", false, false}, {true, 200, "2", false, false},  // PWM1 lost
        {true, 100, "2", false, false},  {true, 200, "1", true, false},
        {true, 100, "1", false, false},  {true, 200, "0", true, true},
    };
    int i = 0;
    for (const auto& t : ticks) {
        SCOPED_TRACE(i++);
        // NextPwm gives the value to send and Sent then settles that same tick, so its Pwm must
        // repeat the value.
        EXPECT_EQ(cycle.NextPwm(s), t.Pwm);
        const TCycleTest::Tick tick = cycle.Sent(s, t.Sent);
        EXPECT_EQ(tick.Pwm, t.Pwm);
        EXPECT_EQ(tick.CountChanged, t.Changed);
        EXPECT_EQ(tick.Stop, t.Stop);
        EXPECT_EQ(cycle.CountText(), t.Count);
    }
}

// Without the second Start the next tick would give PWM2, which is 2.
TEST(CycleTest, RestartResetsTheCountAndBeginsWithPwm1)
{
    CommSettings s;
    s.PWM1 = 1;
    s.PWM2 = 2;
    s.Timers = 2;
    TCycleTest cycle;
    cycle.Start(2);
    cycle.NextTick(s); // PWM1, then the user stops mid-cycle
    cycle.Start(2);
    EXPECT_EQ(cycle.NextTick(s).Pwm, 1);
    EXPECT_EQ(cycle.CountText(), "2");
}

// PWM fields are percentages kept in tenths: "12.34" becomes 123, its last digit dropped, and
// "-100" becomes -1000. 65535 is the largest interval taken.
TEST(CycleTest, StoreTimerSettingsConvertsTheFields)
{
    CommSettings s;
    TCycleTest::StoreTimerSettings({"12.34", "-100", "65535", "-2"}, s, QLocale::c());
    EXPECT_EQ(s.PWM1, 123);
    EXPECT_EQ(s.PWM2, -1000);
    EXPECT_EQ(s.Inter, 65535);
    EXPECT_EQ(s.Timers, -2);
}

TEST(CycleTest, StoreTimerSettingsRefusesBadFields)
{
    const struct {
        TCycleTest::Input In;
        const char* Message;
        bool Conversion; // the platform's message, else ours naming the field
    } cases[] = {
        {{"abc", "0", "100", "0"}, "'abc' is not a valid floating point value", true},
        {{"0", "1,5", "100", "0"}, "'1,5' is not a valid floating point value", true},
        {{"0", "0", "", "0"}, "'' is not a valid integer value", true},
        {{"0", "0", "100", "x"}, "'x' is not a valid integer value", true},
        {{"150", "0", "100", "0"}, "PWM1", false},
        {{"0", "-100.1", "100", "0"}, "PWM2", false},
        {{"0", "0", "65536", "0"}, "65535", false},
        {{"0", "0", "-1", "0"}, "65535", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        CommSettings s;
        // 77 appears in no input, so finding it afterwards proves the count was not written.
        s.Timers = 77;
        try {
            TCycleTest::StoreTimerSettings(c.In, s, QLocale::c());
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& e) {
            EXPECT_TRUE(c.Conversion);
            EXPECT_EQ(e.Message(), c.Message);
        } catch (const UserError& e) {
            EXPECT_FALSE(c.Conversion);
            EXPECT_TRUE(e.Message().contains(c.Message)) << e.Message().toStdString();
        }
        EXPECT_EQ(s.Timers, 77); // the count comes last and was never reached
    }
}

} // namespace
