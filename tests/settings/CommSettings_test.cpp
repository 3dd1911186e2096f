#include "settings/CommSettings.h"

#include <functional>
#include <gtest/gtest.h>
#include <type_traits>

namespace {

static_assert(std::is_copy_constructible_v<CommSettings> && std::is_copy_assignable_v<CommSettings>);

// One change per field, each away from the default.
const std::vector<std::function<void(CommSettings&)>> FieldChanges = {
    [](CommSettings& s) { s.IniFileName = QStringLiteral("/tmp/x.INI"); },
    [](CommSettings& s) { s.IsCard = true; },
    [](CommSettings& s) { s.IsCAN = true; },
    [](CommSettings& s) { s.IsExt = true; },
    [](CommSettings& s) { s.PortNo = 7; },
    [](CommSettings& s) { s.SerialBaud = 115200; },
    [](CommSettings& s) { s.CANBaud = 500000; },
    [](CommSettings& s) { s.NodeAddr = 0x21; },
    [](CommSettings& s) { s.PWM1 = -300; },
    [](CommSettings& s) { s.PWM2 = 400; },
    [](CommSettings& s) { s.Inter = 50; },
    [](CommSettings& s) { s.Timers = 12; },
    [](CommSettings& s) { s.PortName = QStringLiteral("/dev/ttyUSB3"); },
    [](CommSettings& s) { s.CanPlugin = QStringLiteral("virtualcan"); },
    [](CommSettings& s) { s.CanInterface = QStringLiteral("can1"); },
    [](CommSettings& s) { s.LogFile = QStringLiteral("frames.csv"); },
    [](CommSettings& s) { s.RecordLimit = 9000; },
    [](CommSettings& s) { s.Language = QStringLiteral("en"); },
    [](CommSettings& s) { s.ReplyTimeout = 750; },
    [](CommSettings& s) { s.IsTcp = true; },
    [](CommSettings& s) { s.TcpHost = QStringLiteral("10.0.0.7"); },
    [](CommSettings& s) { s.TcpPort = 4001; },
};

CommSettings AllSet()
{
    CommSettings s;
    for (const auto& change : FieldChanges)
        change(s);
    return s;
}

TEST(CommSettingsTest, EveryFieldTakesPartInTheComparison)
{
    for (size_t i = 0; i < FieldChanges.size(); ++i) {
        CommSettings changed;
        FieldChanges[i](changed);
        EXPECT_FALSE(changed == CommSettings()) << "field change " << i;
    }
}

TEST(CommSettingsTest, ACopyKeepsEveryField)
{
    const CommSettings original = AllSet();
    const CommSettings constructed(original);
    EXPECT_TRUE(constructed == original);
    CommSettings assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_TRUE(assigned.IsExt.load());
}

TEST(CommSettingsTest, ACopysFlagIsItsOwn)
{
    const CommSettings original = AllSet();
    CommSettings copy(original);
    copy.IsExt = false;
    EXPECT_TRUE(original.IsExt.load());
    EXPECT_FALSE(copy == original);
}

} // namespace
