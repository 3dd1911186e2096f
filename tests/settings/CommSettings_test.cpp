#include "settings/CommSettings.h"
#include "settings/BaudTables.h"

#include <functional>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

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

// The link's rate is the one its kind uses, and a sweep offers that kind's whole list.
TEST(CommSettingsTest, TheLinkRateIsTheOneOfTheLinksKind)
{
    for (const bool can : {false, true}) {
        CommSettings s;
        s.IsCAN = can;
        s.SerialBaud = 38400;
        s.CANBaud = 250000;
        EXPECT_EQ(s.LinkRate(), can ? 250000 : 38400);
        s.SetLinkRate(can ? 500000 : 9600);
        EXPECT_EQ(s.SerialBaud, can ? 38400 : 9600);
        EXPECT_EQ(s.CANBaud, can ? 500000 : 250000);
        const std::vector<int32_t> rates = s.LinkRates();
        ASSERT_EQ(int(rates.size()), can ? CanBaudCount : SerialBaudCount);
        EXPECT_EQ(rates.front(), can ? CanBauds[0] : SerialBauds[0]);
        EXPECT_EQ(rates.back(), can ? CanBauds[CanBaudCount - 1] : SerialBauds[SerialBaudCount - 1]);
    }
}

TEST(CommSettingsTest, AnUnsetLinkIsOneWithoutItsPortOrRate)
{
    struct Case {
        const char* Name;
        std::function<void(CommSettings&)> Change;
        bool Unset;
    };
    const Case cases[] = {
        {"complete RS485", [](CommSettings&) {}, false},
        {"no port", [](CommSettings& s) { s.PortNo = 0; }, true},
        {"a device path instead of a number", [](CommSettings& s) { s.PortNo = 0; s.PortName = "/dev/ttyUSB0"; }, false},
        {"serial rate off the list", [](CommSettings& s) { s.SerialBaud = 1234; }, true},
        {"a network server needs no local port", [](CommSettings& s) { s.PortNo = 0; s.IsTcp = true; }, false},
        {"CAN without a rate", [](CommSettings& s) { s.IsCAN = true; s.CANBaud = 0; }, true},
        {"CAN needs no serial port", [](CommSettings& s) { s.IsCAN = true; s.PortNo = 0; }, false},
        {"CAN through the card needs it", [](CommSettings& s) { s.IsCAN = true; s.IsCard = true; s.PortNo = 0; }, true},
    };
    for (const Case& c : cases) {
        CommSettings s;
        s.PortNo = 1;
        s.SerialBaud = 115200;
        s.CANBaud = 500000;
        c.Change(s);
        EXPECT_EQ(s.LinkUnset(), c.Unset) << c.Name;
    }
}

// The three keys the file keeps name one port: a CAN device only without the card, and a
// network server for the serial line whether RS485 or the card's CAN runs on it.
TEST(CommSettingsTest, ThePortIsOneOfThree)
{
    using Kind = CommSettings::PortKind;
    struct Case {
        bool Can, Card, Tcp;
        Kind Port;
    } const cases[] = {
        {false, false, false, Kind::Serial},   {false, true, false, Kind::Serial},
        {true, true, false, Kind::Serial},     {false, false, true, Kind::Tcp},
        {false, true, true, Kind::Tcp},        {true, true, true, Kind::Tcp},
        {true, false, false, Kind::CanDevice}, {true, false, true, Kind::CanDevice},
    };
    for (const Case& c : cases) {
        CommSettings s;
        s.IsCAN = c.Can;
        s.IsCard = c.Card;
        s.IsTcp = c.Tcp;
        EXPECT_EQ(s.Port(), c.Port) << c.Can << c.Card << c.Tcp;
    }
}

} // namespace
