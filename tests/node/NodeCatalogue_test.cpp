#include "node/NodeCatalogue.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<int>;

template <size_t N>
Bytes ToBytes(const std::array<uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

struct RequestCase {
    int Tag;
    Bytes Serial;
    Bytes Can;
};

// Every read button.
const RequestCase ReadCases[] = {
    {ReadBaud, {0x16, 0, 0, 0, 0}, {0x40, 0x01, 0x30, 0, 0, 0, 0, 0}},
    {ReadNode, {0x18, 0, 0, 0, 0}, {0x40, 0x00, 0x30, 0, 0, 0, 0, 0}},
    {ReadInterv, {0x17, 0, 0, 0, 0}, {0x40, 0x00, 0x22, 0, 0, 0, 0, 0}},
    {ReadPos, {0x19, 0, 0, 0, 0}, {0x40, 0x02, 0x60, 0, 0, 0, 0, 0}},
    {ReadMeasu, {0x15, 0, 0, 0, 0}, {0x40, 0x05, 0x60, 0, 0, 0, 0, 0}},
    {ReadSVer, {0x1A, 0, 0, 0, 0}, {0x40, 0x0B, 0x10, 0, 0, 0, 0, 0}},
    {ReadRangeL, {0x2C, 0, 0, 0, 0}, {0x40, 0x0A, 0x30, 0, 0, 0, 0, 0}},
    {ReadRangeH, {0x2E, 0, 0, 0, 0}, {0x40, 0x0B, 0x30, 0, 0, 0, 0, 0}},
    {ReadZero, {0x2A, 0, 0, 0, 0}, {0x40, 0x09, 0x30, 0, 0, 0, 0, 0}},
};

TEST(NodeCatalogue, ReadRequestsOfEveryButton)
{
    for (const auto& c : ReadCases) {
        SCOPED_TRACE(c.Tag);
        EXPECT_EQ(ToBytes(*NodeCatalogue::ReadCommand(c.Tag)), c.Serial);
        EXPECT_EQ(ToBytes(*NodeCatalogue::ReadRequest(c.Tag)), c.Can);
    }
}

struct WriteCase {
    int Tag;
    int32_t Value; // as the control gives it
    Bytes Serial;
    Bytes Can;
};

// Every write button, with the value rules: 8-bit values lose their high byte (300 -> 0x2C,
// node text "100" -> 0x00), range ends are signed 16-bit, the zero calibration carries none.
const WriteCase WriteCases[] = {
    {WriteBaud, 7, {0x06, 7, 0, 0, 0}, {0x22, 0x01, 0x30, 0, 7, 0, 0, 0}},
    {WriteNode, 0x1A, {0x08, 0x1A, 0, 0, 0}, {0x22, 0x00, 0x30, 0, 0x1A, 0, 0, 0}},
    {WriteNode, 0x100, {0x08, 0x00, 0, 0, 0}, {0x22, 0x00, 0x30, 0, 0x00, 0, 0, 0}},
    {WriteInterv, 300, {0x07, 0x2C, 0, 0, 0}, {0x22, 0x00, 0x22, 0, 0x2C, 0, 0, 0}},
    {WriteRangeL, -1000, {0x2B, 0x18, 0xFC, 0, 0}, {0x22, 0x0A, 0x30, 0, 0x18, 0xFC, 0, 0}},
    {WriteRangeH, 1000, {0x2D, 0xE8, 0x03, 0, 0}, {0x22, 0x0B, 0x30, 0, 0xE8, 0x03, 0, 0}},
    {CZero, 1234, {0x29, 0, 0, 0, 0}, {0x22, 0x09, 0x30, 0, 0, 0, 0, 0}},
};

TEST(NodeCatalogue, WriteRequestsOfEveryButton)
{
    for (const auto& c : WriteCases) {
        SCOPED_TRACE(c.Tag);
        const std::optional<uint16_t> v = NodeCatalogue::WriteValue(c.Tag, c.Value);
        ASSERT_TRUE(v);
        EXPECT_EQ(ToBytes(*NodeCatalogue::WriteCommand(c.Tag, *v)), c.Serial);
        EXPECT_EQ(ToBytes(*NodeCatalogue::WriteRequest(c.Tag, *v)), c.Can);
    }
}

TEST(NodeCatalogue, WritesWithoutValueSendNothing)
{
    // No bit rate chosen, and rows that no control carries.
    EXPECT_FALSE(NodeCatalogue::WriteValue(WriteBaud, -1));
    for (int tag : {3, 4, 5, 6, 7, 8, 9, 12, 13, 15, 99, -1})
        EXPECT_FALSE(NodeCatalogue::WriteValue(tag, 5)) << tag;
    EXPECT_FALSE(NodeCatalogue::ReadCommand(NodeCatalogue::ReadTagCount));
    EXPECT_FALSE(NodeCatalogue::ReadRequest(-1));
    EXPECT_FALSE(NodeCatalogue::WriteCommand(NodeCatalogue::WriteTagCount, 0));
}

TEST(NodeCatalogue, FixedCommands)
{
    EXPECT_EQ(ToBytes(NodeCatalogue::SaveConfigCommand()), (Bytes{0x0F, 's', 'a', 'v', 'e'}));
    EXPECT_EQ(ToBytes(NodeCatalogue::SaveConfigRequest()),
              (Bytes{0x22, 0x10, 0x10, 0x01, 0x73, 0x61, 0x76, 0x65}));
    EXPECT_EQ(ToBytes(NodeCatalogue::SetPwmCommand(-1000)), (Bytes{0x09, 0x18, 0xFC, 0, 0}));
    EXPECT_EQ(ToBytes(NodeCatalogue::SetPwmRequest(125)),
              (Bytes{0x22, 0x03, 0x60, 0, 0x7D, 0, 0, 0}));
    EXPECT_EQ(ToBytes(NodeCatalogue::StartRptCommand()), (Bytes{0x01, 0, 0, 0, 0}));
    EXPECT_EQ(ToBytes(NodeCatalogue::StopRptCommand()), (Bytes{0x02, 0, 0, 0, 0}));
    EXPECT_EQ(ToBytes(NodeCatalogue::StartRptCanData()), (Bytes{0x01, 0}));
    EXPECT_EQ(ToBytes(NodeCatalogue::StopRptCanData()), (Bytes{0x02, 0}));
}

struct DecodeCase {
    int Tag;
    bool IsCan;
    ParamValue Value;
    QString Text;
    QString Text2 = {};
    int Index = -1;
    int Position = 0;
};

TEST(NodeCatalogue, DecodesReplies)
{
    const QLocale c = QLocale::c();
    const DecodeCase cases[] = {
        {ReadInterv, true, {0x2C, 0x01, 0, 0}, "300"},
        {ReadInterv, false, {0x2C, 0x01, 0, 0}, "44"},
        {ReadSVer, false, {0x56, 0x32, 0x2E, 0x31}, "V2.1"},
        {ReadSVer, true, {0x56, 0x32, 0x00, 0x31}, "V2"},
        {ReadPos, false, {0xFB, 0xFF, 0, 0}, "-0.5"},
        {ReadZero, true, {0x39, 0x30, 0, 0}, "1234.5"},
        {ReadMeasu, false, {0x7B, 0x00, 0xF6, 0}, "1.23", "-10"},
        {ReadNode, true, {0x0A, 0xFF, 0, 0}, "0A"},
        {ReadRangeL, false, {0x1D, 0xFC, 0, 0}, "-99", {}, -1, -99},  // -995
        {ReadRangeH, true, {0xE7, 0x03, 0, 0}, "99", {}, -1, 99},     // 999
        // The bit-rate code indexes the active link's list.
        {ReadBaud, false, {7, 0, 0, 0}, "921.6k", {}, 7},
        {ReadBaud, false, {8, 0, 0, 0}, "", {}, -1},
        {ReadBaud, true, {8, 0, 0, 0}, "10k", {}, 8},
        {ReadBaud, true, {14, 0, 0, 0}, "", {}, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Tag << (k.IsCan ? " CAN" : " RS485"));
        const ParamReading r = NodeCatalogue::DecodeRead(k.Tag, k.Value, k.IsCan, c);
        EXPECT_TRUE(r.Shown);
        EXPECT_EQ(r.Text, k.Text);
        EXPECT_EQ(r.Text2, k.Text2);
        EXPECT_EQ(r.Index, k.Index);
        EXPECT_EQ(r.Position, k.Position);
    }
}

TEST(NodeCatalogue, RowsWithoutControlShowNothingAndZeroReplyDecodes)
{
    for (int tag : {4, 7, 8, 14, 17, 18})
        EXPECT_FALSE(NodeCatalogue::DecodeRead(tag, {1, 2, 3, 4}, false).Shown) << tag;
    EXPECT_EQ(NodeCatalogue::DecodeZero({0x00, 0x80, 0, 0}, QLocale::c()), "-3276.8");

    // A CAN abort reply is decoded like any other: only bytes 4..7 count.
    const uint8_t abort[8] = {0x80, 0x0B, 0x10, 0x00, 0x56, 0x32, 0x2E, 0x31};
    EXPECT_EQ(NodeCatalogue::DecodeRead(ReadSVer, NodeCatalogue::ValueOfCanReply(abort), true).Text,
              "V2.1");
}

// A row a newcomer adds must be usable where its names offer it: a command-line name reads
// something shown, and the name is found in any case.
TEST(NodeCatalogue, EveryNamedRowIsReachableAndShown)
{
    for (const ParamDef& d : ParamDefs) {
        if (!*d.CliName)
            continue;
        SCOPED_TRACE(d.CliName);
        EXPECT_EQ(NodeCatalogue::ByCliName(QString::fromLatin1(d.CliName).toUpper()), &d);
        if (d.ReadTag >= 0) {
            EXPECT_TRUE(NodeCatalogue::DecodeRead(d.ReadTag, ParamValue{1, 0, 0, 0}, false).Shown);
            EXPECT_EQ(NodeCatalogue::ByReadTag(d.ReadTag), &d);
        }
        if (d.WriteTag >= 0)
            EXPECT_EQ(NodeCatalogue::ByWriteTag(d.WriteTag), &d);
    }
    EXPECT_EQ(NodeCatalogue::ByCliName(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(NodeCatalogue::ByReadTag(NodeCatalogue::ReadTagCount), nullptr);
    EXPECT_EQ(NodeCatalogue::ByWriteTag(-1), nullptr);
}

} // namespace
