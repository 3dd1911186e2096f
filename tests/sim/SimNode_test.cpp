#include "link/NodeFrame.h"
#include "sim/SimNode.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

SimNode::Rs485Frame Request(uint8_t node, Bytes cmd)
{
    cmd.resize(5);
    SimNode::Rs485Frame f{};
    BuildNodeFrame(node, cmd.data(), f.data());
    return f;
}

Bytes Value(const SimNode::Rs485Frame& f)
{
    return Bytes(f.begin() + 4, f.begin() + 8);
}

CanMessage Can(uint32_t id, Bytes data, bool extended = false)
{
    CanMessage m;
    m.Extended = extended ? 1 : 0;
    m.Id = id;
    m.Len = static_cast<uint8_t>(data.size());
    std::memcpy(m.Data, data.data(), data.size());
    return m;
}

Bytes Data(const CanMessage& m)
{
    return Bytes(m.Data, m.Data + m.Len);
}

Bytes CanRead(uint16_t index)
{
    return {0x40, uint8_t(index), uint8_t(index >> 8), 0, 0, 0, 0, 0};
}

Bytes CanWrite(uint16_t index, int16_t v, uint8_t sub = 0)
{
    return {0x22, uint8_t(index), uint8_t(index >> 8), sub, uint8_t(v), uint8_t(v >> 8), 0, 0};
}

Bytes Abort(uint16_t index, uint32_t code, uint8_t sub = 0)
{
    return {0x80, uint8_t(index), uint8_t(index >> 8), sub,
            uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
}

// A node whose values all differ, so a read of the wrong parameter shows.
struct SimNodeTest : ::testing::Test {
    void SetUp() override
    {
        SimNode::Config c;
        c.BaudCode = 4;
        c.IntervalMs = 300; // more than one byte: RS485 shows the low byte only
        c.RangeLow = -900;
        c.RangeHigh = 800;
        c.Zero = 45;
        node.SetConfiguration(c);
        node.Temperature = -10;
        node.SetSetPoint(123, 0);
    }
    std::optional<SimNode::Rs485Frame> Rs(Bytes cmd, uint8_t addr = 0x01, int64_t t = 0)
    {
        const auto f = Request(addr, std::move(cmd));
        return node.HandleRs485(f.data(), t);
    }
    std::optional<CanMessage> Sdo(Bytes data, uint32_t id = 0x601, int64_t t = 0)
    {
        return node.HandleCan(Can(id, std::move(data)), t);
    }
    SimNode node;
};

struct ReadCase {
    const char* Name;
    uint8_t Code;
    uint16_t Object;
    Bytes Rs485;
    uint8_t CanCommand;
    Bytes CanValue;
};

TEST_F(SimNodeTest, ReadsAnswerEveryParameterOnBothEncodings)
{
    const ReadCase cases[] = {
        {"baud", 0x16, 0x3001, {4, 0, 0, 0}, 0x4F, {4, 0, 0, 0}},
        {"node", 0x18, 0x3000, {1, 0, 0, 0}, 0x4F, {1, 0, 0, 0}},
        {"interval", 0x17, 0x2200, {0x2C, 0, 0, 0}, 0x4B, {0x2C, 0x01, 0, 0}},
        {"position", 0x19, 0x6002, {0x7B, 0, 0, 0}, 0x4B, {0x7B, 0, 0, 0}},
        {"measure", 0x15, 0x6005, {0x7B, 0, 0xF6, 0}, 0x43, {0x7B, 0, 0xF6, 0}},
        {"version", 0x1A, 0x100B, {'V', '2', '.', '1'}, 0x43, {'V', '2', '.', '1'}},
        {"range low", 0x2C, 0x300A, {0x7C, 0xFC, 0, 0}, 0x4B, {0x7C, 0xFC, 0, 0}},
        {"range high", 0x2E, 0x300B, {0x20, 0x03, 0, 0}, 0x4B, {0x20, 0x03, 0, 0}},
        {"zero", 0x2A, 0x3009, {0x2D, 0, 0, 0}, 0x4B, {0x2D, 0, 0, 0}},
        {"spare row", 0x10, 0x6001, {0, 0, 0, 0}, 0x43, {0, 0, 0, 0}},
        {"another spare row", 0x33, 0x300D, {0, 0, 0, 0}, 0x43, {0, 0, 0, 0}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto r = Rs({c.Code});
        ASSERT_TRUE(r);
        EXPECT_TRUE(CheckNodeReply(r->data()));
        EXPECT_EQ((*r)[2], 0x01);
        EXPECT_EQ((*r)[3], c.Code | 0x40);
        EXPECT_EQ(Value(*r), c.Rs485);

        const auto m = Sdo(CanRead(c.Object));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Id, 0x581u);
        EXPECT_FALSE(m->Extended);
        Bytes want{c.CanCommand, uint8_t(c.Object), uint8_t(c.Object >> 8), 0};
        want.insert(want.end(), c.CanValue.begin(), c.CanValue.end());
        EXPECT_EQ(Data(*m), want);
    }
}

// Every row of the parameter table is answered, with as many bytes as the row says its link
// carries: a row added to the table needs nothing of its own here.
TEST(SimNodeTable, EveryRowOfTheTableIsAnsweredInItsWidth)
{
    SimNode node;
    for (const ParamDef& d : ParamDefs) {
        SCOPED_TRACE(d.Object);
        const auto m = node.HandleCan(Can(0x601, CanRead(d.Object)), 0);
        ASSERT_TRUE(m);
        if (d.ReadTag < 0) {
            EXPECT_EQ(Data(*m), Abort(d.Object, SimNode::AbortWriteOnly));
            continue;
        }
        // Expedited upload: 0x4F one byte, 0x4B two, 0x43 four.
        EXPECT_EQ(m->Data[0], d.CanBytes == 1 ? 0x4F : d.CanBytes == 2 ? 0x4B : 0x43);
        const auto r = node.HandleRs485(Request(0x01, {d.ReadCode}).data(), 0);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[3], d.ReadCode | 0x40);
        const Bytes value = Value(*r);
        for (size_t i = d.SerialBytes; i < value.size(); ++i)
            EXPECT_EQ(value[i], 0) << "byte " << i << " beyond the row's width";
        if (d.WriteTag < 0) {
            const auto w = node.HandleCan(Can(0x601, CanWrite(d.Object, 1)), 0);
            ASSERT_TRUE(w);
            EXPECT_EQ(Data(*w), Abort(d.Object, SimNode::AbortReadOnly));
        }
    }
}

struct WriteCase {
    const char* Name;
    uint8_t Code;
    uint16_t Object;
    int16_t Value;
    int16_t (*Read)(SimNode&);
};

TEST_F(SimNodeTest, WritesChangeTheStateOnBothEncodings)
{
    const WriteCase cases[] = {
        {"baud", 0x06, 0x3001, 5, [](SimNode& n) { return int16_t(n.Configuration().BaudCode); }},
        {"interval", 0x07, 0x2200, 200,
         [](SimNode& n) { return int16_t(n.Configuration().IntervalMs); }},
        {"range low", 0x2B, 0x300A, -500, [](SimNode& n) { return n.Configuration().RangeLow; }},
        {"range high", 0x2D, 0x300B, 700, [](SimNode& n) { return n.Configuration().RangeHigh; }},
        {"set-point", 0x09, 0x6003, -250, [](SimNode& n) { return n.Position(0); }},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        const auto r = Rs({c.Code, uint8_t(c.Value), uint8_t(c.Value >> 8)});
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[3], c.Code | 0x40);
        EXPECT_EQ(c.Read(node), c.Value);

        SetUp();
        const auto m = Sdo(CanWrite(c.Object, c.Value));
        ASSERT_TRUE(m);
        EXPECT_EQ(Data(*m), (Bytes{0x60, uint8_t(c.Object), uint8_t(c.Object >> 8), 0, 0, 0, 0, 0}));
        EXPECT_EQ(c.Read(node), c.Value);
    }
}

TEST_F(SimNodeTest, OutOfRangeWritesAreRefusedAndChangeNothing)
{
    const WriteCase cases[] = {
        {"low above high", 0x2B, 0x300A, 801, nullptr},
        {"high below low", 0x2D, 0x300B, -901, nullptr},
        {"low beyond -100 %", 0x2B, 0x300A, -1001, nullptr},
        {"high beyond 100 %", 0x2D, 0x300B, 1001, nullptr},
        {"node 0", 0x08, 0x3000, 0, nullptr},
        {"node above 7F", 0x08, 0x3000, 0x80, nullptr},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        const SimNode::Config before = node.Configuration();
        const auto r = Rs({c.Code, uint8_t(c.Value), uint8_t(c.Value >> 8)});
        ASSERT_TRUE(r);
        EXPECT_NE(Value(*r)[0], uint8_t(c.Value)) << "the reply shows the value still in force";
        const auto m = Sdo(CanWrite(c.Object, c.Value));
        ASSERT_TRUE(m);
        EXPECT_EQ(Data(*m), Abort(c.Object, SimNode::AbortValueRange));
        EXPECT_EQ(node.Configuration().RangeLow, before.RangeLow);
        EXPECT_EQ(node.Configuration().RangeHigh, before.RangeHigh);
        EXPECT_EQ(node.Node(), before.Node);
    }
}

// Real nodes differ in what a write's reply carries: the fault option answers zeros or the
// value held before, whether the write took or not; the zero calibration keeps its answer.
TEST_F(SimNodeTest, WriteAcknowledgementsCarryWhatTheOptionSays)
{
    const struct {
        SimWriteAck Ack;
        bool Refuse;
        Bytes Reply; // d1..d4 to a range-high write of 500 over 800
        int16_t Held;
    } cases[] = {
        {SimWriteAck::Value, false, {0xF4, 0x01, 0, 0}, 500},
        {SimWriteAck::Zeros, false, {0, 0, 0, 0}, 500},
        {SimWriteAck::Old, false, {0x20, 0x03, 0, 0}, 500},
        {SimWriteAck::Value, true, {0x20, 0x03, 0, 0}, 800},
        {SimWriteAck::Zeros, true, {0, 0, 0, 0}, 800},
        {SimWriteAck::Old, true, {0x20, 0x03, 0, 0}, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Ack) * 2 + int(c.Refuse));
        SetUp();
        node.SetWriteAck(c.Ack);
        node.SetRefuseWrites(c.Refuse);
        const auto r = Rs({0x2D, 0xF4, 0x01});
        ASSERT_TRUE(r);
        EXPECT_EQ(Value(*r), c.Reply);
        EXPECT_EQ(node.Configuration().RangeHigh, c.Held);
        const auto zero = Rs({0x29});
        ASSERT_TRUE(zero);
        EXPECT_EQ(Value(*zero)[0], uint8_t(node.Configuration().Zero));
    }
    node.SetRefuseWrites(false);
    node.SetWriteAck(SimWriteAck::Value);
}

TEST_F(SimNodeTest, PositionFollowsTheSetPointAtTheRateInsideTheRange)
{
    node.SetRate(0.5);
    node.SetSetPoint(1000, 1000); // from 123 toward the range end 800
    EXPECT_EQ(node.Position(1000), 123);
    EXPECT_EQ(node.Position(1100), 173);
    EXPECT_EQ(node.Position(5000), 800);
    node.SetSetPoint(-32768, 5000);
    EXPECT_EQ(node.Position(100000), -900);
    // A narrower range pulls the position inside at once.
    const auto r = Rs({0x2B, uint8_t(-100), uint8_t(-100 >> 8)}, 1, 100000);
    ASSERT_TRUE(r);
    EXPECT_EQ(node.Position(100000), -100);
}

TEST_F(SimNodeTest, ZeroCalibrationTakesThePositionAndAnswersIt)
{
    node.SetSetPoint(321, 0);
    const auto r = Rs({0x29});
    ASSERT_TRUE(r);
    EXPECT_EQ(Value(*r), (Bytes{0x41, 0x01, 0, 0}));
    EXPECT_EQ(node.Configuration().Zero, 321);

    node.SetSetPoint(-7, 0);
    const auto m = Sdo(CanWrite(0x3009, 0));
    ASSERT_TRUE(m);
    EXPECT_EQ(Data(*m), (Bytes{0x60, 0x09, 0x30, 0, 0xF9, 0xFF, 0, 0}));
    EXPECT_EQ(node.Configuration().Zero, -7);
}

TEST_F(SimNodeTest, SaveStoresTheConfigurationInTheFileAStartReads)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("node.cfg");
    node.SetConfigFile(file);
    ASSERT_TRUE(Rs({0x2D, 0xF4, 0x01})); // range high 500
    const auto r = Rs({0x0F, 's', 'a', 'v', 'e'});
    ASSERT_TRUE(r);
    EXPECT_EQ(Value(*r), (Bytes{'s', 'a', 'v', 'e'}));

    SimNode fresh;
    fresh.SetConfigFile(file);
    ASSERT_TRUE(fresh.LoadConfig());
    EXPECT_EQ(fresh.Configuration().RangeHigh, 500);
    EXPECT_EQ(fresh.Configuration().IntervalMs, 300);
    EXPECT_EQ(fresh.Configuration().Zero, 45);

    // On CAN the store object wants sub-index 1 and the signature.
    ASSERT_TRUE(Sdo(CanWrite(0x300A, -200)));
    Bytes save{0x22, 0x10, 0x10, 0x01, 's', 'a', 'v', 'e'};
    auto m = Sdo(save);
    ASSERT_TRUE(m);
    EXPECT_EQ(Data(*m), (Bytes{0x60, 0x10, 0x10, 0x01, 0, 0, 0, 0}));
    ASSERT_TRUE(fresh.LoadConfig());
    EXPECT_EQ(fresh.Configuration().RangeLow, -200);

    Bytes unsigned_ = save;
    unsigned_[4] = 'x';
    m = Sdo(unsigned_);
    ASSERT_TRUE(m);
    EXPECT_EQ(Data(*m), Abort(0x1010, SimNode::AbortCannotStore, 1));
    save[3] = 0;
    m = Sdo(save);
    ASSERT_TRUE(m);
    EXPECT_EQ(Data(*m), Abort(0x1010, SimNode::AbortNoSubIndex, 0));
}

TEST_F(SimNodeTest, SaveThatCannotWriteIsNotReportedAsDone)
{
    QTemporaryDir dir;
    node.SetConfigFile(dir.filePath("missing/dir/node.cfg"));
    const auto r = Rs({0x0F, 's', 'a', 'v', 'e'});
    ASSERT_TRUE(r);
    EXPECT_EQ(Value(*r), (Bytes{0, 0, 0, 0}));
    const auto m = Sdo({0x22, 0x10, 0x10, 0x01, 's', 'a', 'v', 'e'});
    ASSERT_TRUE(m);
    EXPECT_EQ(Data(*m), Abort(0x1010, SimNode::AbortCannotStore, 1));
}

TEST_F(SimNodeTest, NewNodeAddressAnswersFromTheOldOneThenTakesEffect)
{
    const auto r = Rs({0x08, 0x05});
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[2], 0x01);
    EXPECT_EQ(Value(*r)[0], 0x05);
    EXPECT_FALSE(Rs({0x1A}, 0x01));
    ASSERT_TRUE(Rs({0x1A}, 0x05));

    const auto m = Sdo(CanWrite(0x3000, 0x07), 0x605);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Id, 0x585u);
    EXPECT_FALSE(Sdo(CanRead(0x100B), 0x605));
    const auto v = Sdo(CanRead(0x100B), 0x607);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Id, 0x587u);
}

TEST_F(SimNodeTest, OnlyWellFormedRequestsToItsOwnAddressAreAnswered)
{
    EXPECT_FALSE(Rs({0x1A}, 0x00)) << "address 0 is not a broadcast";
    EXPECT_FALSE(Rs({0x1A}, 0x02));
    EXPECT_FALSE(Rs({0x77})) << "unknown code";
    auto bad = Request(0x01, {0x1A});
    bad[8] ^= 1;
    EXPECT_FALSE(node.HandleRs485(bad.data(), 0));

    EXPECT_FALSE(Sdo(CanRead(0x100B), 0x602));
    EXPECT_FALSE(Sdo({0x40, 0x0B, 0x10, 0}, 0x601)) << "SDO requests have 8 bytes";
    // An extended request with priority bits is answered in the same form.
    const auto m = node.HandleCan(Can(0x10000601, CanRead(0x100B), true), 0);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->Extended);
    EXPECT_EQ(m->Id, 0x10000581u);
}

TEST_F(SimNodeTest, BadObjectsAndCommandsAbort)
{
    struct Case {
        const char* Name;
        Bytes Request;
        Bytes Reply;
    } cases[] = {
        {"unknown object", CanRead(0x1234), Abort(0x1234, SimNode::AbortNoObject)},
        {"write unknown object", CanWrite(0x2000, 1), Abort(0x2000, SimNode::AbortNoObject)},
        {"write read-only position", CanWrite(0x6002, 1), Abort(0x6002, SimNode::AbortReadOnly)},
        {"unknown command", {0xE0, 0x0B, 0x10, 0, 0, 0, 0, 0},
         Abort(0x100B, SimNode::AbortBadCommand)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto m = Sdo(c.Request);
        ASSERT_TRUE(m);
        EXPECT_EQ(Data(*m), c.Reply);
    }
}

TEST_F(SimNodeTest, ReportsComeEveryIntervalWhileOnWithTheMovingPosition)
{
    ASSERT_TRUE(Rs({0x07, 50}, 1, 1000));
    node.SetRate(1.0);
    node.SetSetPoint(200, 1000); // from 123
    EXPECT_FALSE(Rs({0x01}, 1, 1000)) << "start is not answered";
    EXPECT_TRUE(node.Tick(1049).empty());
    EXPECT_EQ(node.Tick(1050), (std::vector<int16_t>{173}));
    EXPECT_EQ(node.NextReportMs(), 1100);
    EXPECT_EQ(node.Tick(1200), (std::vector<int16_t>{200, 200, 200}));

    const auto rep = node.Rs485Report(-1000);
    EXPECT_TRUE(CheckNodeReply(rep.data()));
    EXPECT_EQ(Bytes(rep.begin() + 2, rep.begin() + 8), (Bytes{0x01, 0x40, 0x18, 0xFC, 0, 0}));

    EXPECT_FALSE(Rs({0x02}, 1, 1200));
    EXPECT_TRUE(node.Tick(5000).empty());
    EXPECT_EQ(node.NextReportMs(), -1);

    // CAN: two bytes to the node's own identifier; reports from 0x180 + node.
    EXPECT_FALSE(node.HandleCan(Can(0x001, {0x01, 0x00}), 5000));
    const auto due = node.Tick(5000 + 50 * 1000);
    EXPECT_EQ(static_cast<int>(due.size()), SimNode::MaxCatchUp) << "a long gap is not replayed";
    const CanMessage c = node.CanReport(-5);
    EXPECT_EQ(c.Id, 0x181u);
    EXPECT_EQ(Data(c), (Bytes{0xFB, 0xFF, 0, 0}));
    EXPECT_FALSE(node.HandleCan(Can(0x001, {0x02, 0x00}), 60000));
    EXPECT_TRUE(node.Tick(70000).empty());

    // An interval of 0 sends nothing rather than flooding.
    ASSERT_TRUE(Rs({0x07, 0}, 1, 70000));
    Rs({0x01}, 1, 70000);
    EXPECT_TRUE(node.Tick(80000).empty());
    EXPECT_EQ(node.NextReportMs(), -1);
}

TEST_F(SimNodeTest, ReportsAreCountedAndCanCarryTheirSendingTime)
{
    node.SetIntervalOverride(1);
    EXPECT_FALSE(Rs({0x01}, 1, 3998));
    EXPECT_EQ(node.Tick(4000), (std::vector<int16_t>{123, 123}));
    node.SetReportStamps(true);
    // 4001 and 4002 leave together at 4002; the stamp wraps every 2 s.
    EXPECT_EQ(node.Tick(4002), (std::vector<int16_t>{-998, -998}));
    EXPECT_EQ(node.Tick(5999), std::vector<int16_t>(SimNode::MaxCatchUp, 999));
    EXPECT_EQ(node.ReportsSent(), 4u + SimNode::MaxCatchUp) << "only reports handed out count";
}

// Faster than one a millisecond: each millisecond's reports leave together, and over a second
// the count is the rate asked for.
TEST_F(SimNodeTest, ReportRateAboveOneAMillisecond)
{
    for (const int rate : {9216, 5760, 8000, 1000, 333}) {
        SCOPED_TRACE(rate);
        node.SetReportRate(rate);
        EXPECT_FALSE(Rs({0x01}, 1, 10000));
        EXPECT_EQ(node.NextReportMs(), 10000 + (1000000 / rate + 999) / 1000);
        size_t sent = 0;
        for (int64_t ms = 10001; ms <= 11000; ++ms) {
            const size_t n = node.Tick(ms).size();
            EXPECT_LE(n, size_t(rate / 1000 + 1));
            sent += n;
        }
        EXPECT_NEAR(double(sent), double(1000000000 / (1000000000 / rate)), 1.0);
        // A stall does not pile up more than 100 ms of them.
        EXPECT_LE(node.Tick(20000).size(), size_t(std::max(SimNode::MaxCatchUp, rate / 10 + 1)));
        EXPECT_FALSE(Rs({0x02}, 1, 20000));
        EXPECT_TRUE(node.Tick(21000).empty());
    }
}
} // namespace
