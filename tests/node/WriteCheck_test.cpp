// Writes judged by what the node holds, whatever its reply to a write carries, on all four
// links; restores that write each row once, with its whole width, and move the node only at
// the end of a clone that matched.
#include "node/NodeMessages.h"
#include "node/TNodeOps.h"
#include "node/TParamAccess.h"
#include "node/TParamBackup.h"
#include "sim/SimBytePort.h"
#include "sim/SimCanDevice.h"
#include "tests/support/LinkKinds.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/SimLinkRig.h"

#include <gtest/gtest.h>

namespace {

const SimWriteAck AllAcks[] = {SimWriteAck::Value, SimWriteAck::Zeros, SimWriteAck::Old};

const char* AckName(SimWriteAck ack)
{
    return ack == SimWriteAck::Zeros ? "zeros" : ack == SimWriteAck::Old ? "old" : "value";
}

class WriteCheckTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Rig.Open(), QString());
        Rig.Serial->SetExchangeSink(&Sink);
        Rig.Can->SetExchangeSink(&Sink);
        Ops = std::make_unique<TNodeOps>(S, *Rig.Serial, *Rig.Can, QLocale::c());
        Access = std::make_unique<TParamAccess>(S, *Ops, QLocale::c());
    }

    void TearDown() override
    {
        Rig.Serial->SetExchangeSink(nullptr);
        Rig.Can->SetExchangeSink(nullptr);
    }

    bool IsCan() const { return GetParam().IsCan; }
    // The node the settings name now.
    NodeTarget To() const { return {S.NodeAddr, 0}; }

    // Requests that went out to write the row of this write tag.
    int WritesSent(int tag) const
    {
        const uint16_t object = NodeCatalogue::WriteObjects[tag];
        int n = 0;
        for (const RecordingSink::Entry& e : Sink.Entries) {
            const auto* d = reinterpret_cast<const uint8_t*>(e.Data.constData());
            if (!e.Sent)
                continue;
            if (IsCan() && e.Data.size() == 8 && d[0] == NodeCatalogue::CanWrite
                && (d[1] | d[2] << 8) == object)
                ++n;
            if (!IsCan() && e.Data.size() == NodeFrameSize && d[3] == NodeCatalogue::WriteCodes[tag])
                ++n;
        }
        return n;
    }

    int FramesSent() const
    {
        int n = 0;
        for (const RecordingSink::Entry& e : Sink.Entries)
            n += e.Sent ? 1 : 0;
        return n;
    }

    SimLinkRig Rig{GetParam().IsCan, GetParam().IsCard, 0x25};
    CommSettings& S = Rig.S;
    SimNode& Node = *Rig.Node;
    RecordingSink Sink;
    std::unique_ptr<TNodeOps> Ops;
    std::unique_ptr<TParamAccess> Access;

    // The node at its address with a high range end of 10 %, the rest as it starts.
    static SimNode::Config Narrow()
    {
        SimNode::Config cfg;
        cfg.Node = 0x25;
        cfg.RangeHigh = 100;
        return cfg;
    }
};

// The protocol does not say what a write's reply carries: a node answering zeros or its old
// value took the write all the same. A reply that repeats the value needs no read.
TEST_P(WriteCheckTest, AWriteTheNodeTookIsTakenWhateverItsReplyCarries)
{
    for (SimWriteAck ack : AllAcks) {
        SCOPED_TRACE(AckName(ack));
        Node.SetWriteAck(ack);
        SimNode::Config cfg = Node.Configuration();
        cfg.RangeHigh = 1000;
        cfg.IntervalMs = 50;
        Node.SetConfiguration(cfg);
        Sink.Entries.clear();

        const NodeOutcome high = Ops->WriteParam(WriteRangeH, 200, To());
        EXPECT_TRUE(high.Ok()) << high.Text().toStdString();
        EXPECT_EQ(high.Status, NodeStatus::Ok);
        EXPECT_EQ(Node.Configuration().RangeHigh, 200);
        // Only an RS485 reply that does not repeat the value is followed by a read.
        const bool readBack = !IsCan() && ack != SimWriteAck::Value;
        EXPECT_EQ(FramesSent(), readBack ? 2 : 1);

        const NodeOutcome interval = Ops->WriteParam(WriteInterv, 77, To());
        EXPECT_TRUE(interval.Ok()) << interval.Text().toStdString();
        EXPECT_EQ(Node.Configuration().IntervalMs, 77);
        EXPECT_EQ(WritesSent(WriteRangeH), 1);
        EXPECT_EQ(WritesSent(WriteInterv), 1);

        const RowResult spare = Access->WriteRow(*TParamTable::FindObject(0x3006), 0x1234, To());
        EXPECT_TRUE(spare.Ok) << spare.Why.toStdString();
        EXPECT_EQ(Node.Configuration().Spare.at(0x3006), 0x1234u);
    }
}

// A write the node did not take names what was written and what the node holds, in the row's
// own units; CAN keeps its abort.
TEST_P(WriteCheckTest, ARefusalNamesBothValuesInTheRowsUnits)
{
    Node.SetRefuseWrites(true);
    const struct {
        int Tag;
        int32_t Value;
        const char* Text; // on RS485
    } cases[] = {
        {WriteRangeH, 200, "节点 25 未接受写入的值 20 %，仍保持 100 %"},
        {WriteRangeL, -205, "节点 25 未接受写入的值 -20.5 %，仍保持 -100 %"},
        {WriteInterv, 77, "节点 25 未接受写入的值 77 ms，仍保持 50 ms"},
    };
    for (SimWriteAck ack : AllAcks) {
        Node.SetWriteAck(ack);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(AckName(ack)) + " " + c.Text);
            const NodeOutcome o = Ops->WriteParam(c.Tag, c.Value, To());
            EXPECT_FALSE(o.Ok());
            if (IsCan()) {
                EXPECT_EQ(o.Status, NodeStatus::Refused);
                EXPECT_TRUE(o.Text().contains("06090030"));
            } else {
                EXPECT_EQ(o.Status, NodeStatus::WriteRefused);
                EXPECT_EQ(o.Text(), QString::fromUtf8(c.Text));
            }
        }
    }
    // The parameter table marks the row refused, and the node holds what it held.
    Node.SetWriteAck(SimWriteAck::Zeros);
    const RowResult r = Access->WriteRow(*TParamTable::FindObject(0x300B), 300, To());
    EXPECT_TRUE(r.Refused);
    EXPECT_FALSE(r.Unconfirmed);
    EXPECT_EQ(Node.Configuration().RangeHigh, 1000);
}

// A new bit rate changes the line: no read at the old rate can tell whether it took.
TEST_P(WriteCheckTest, ABitRateAnsweredOtherwiseIsSentButNotConfirmed)
{
    Node.SetWriteAck(SimWriteAck::Zeros);
    const NodeOutcome baud = Ops->WriteParam(WriteBaud, 3, To());
    const bool taken = baud.Ok();
    EXPECT_EQ(Node.Configuration().BaudCode, 3);
    if (IsCan()) {
        EXPECT_TRUE(taken); // 0x60 says so
        return;
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(baud.Status, NodeStatus::NotConfirmed);
    EXPECT_EQ(baud.Text(), QString::fromUtf8("节点 25：写入的值 57.6k 已发送，未确认"));
    EXPECT_EQ(FramesSent(), 1); // nothing read at a rate the node may have left
    const RowResult row = Access->WriteRow(*TParamTable::FindObject(0x3001), 4, To());
    EXPECT_TRUE(row.Unconfirmed);
    EXPECT_FALSE(row.Refused);
    EXPECT_FALSE(row.Ok);

    Node.SetWriteAck(SimWriteAck::Value);
    EXPECT_TRUE(Ops->WriteParam(WriteBaud, 2, To()).Ok());
}

// The node answers a new address there once it took it, and at the old one when it did not.
TEST_P(WriteCheckTest, ANewNodeAddressIsCheckedWhereTheNodeAnswers)
{
    Node.SetWriteAck(SimWriteAck::Zeros);
    const NodeOutcome moved = Ops->WriteParam(WriteNode, 0x33, To());
    EXPECT_TRUE(moved.Ok()) << moved.Text().toStdString();
    EXPECT_EQ(Node.Node(), 0x33);
    S.NodeAddr = 0x33;
    Node.SetRefuseWrites(true);
    const NodeOutcome refused = Ops->WriteParam(WriteNode, 0x44, To());
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(Node.Node(), 0x33);
    if (!IsCan()) {
        EXPECT_EQ(refused.Text(), QString::fromUtf8("节点 33 未接受写入的值 44，仍保持 33"));
    }
}

// On CAN a late acknowledgement of a write must not answer a read of the same object: the
// read is answered by an upload response only.
TEST(CanLateAck, AWriteAcknowledgedLateNeverAnswersTheNextRead)
{
    for (const bool card : {false, true}) {
        SCOPED_TRACE(card ? "through the card" : "direct");
        SimLinkRig rig(true, card, 0x01);
        SimFaults late;
        late.DelayMs = 300;
        rig.Serial->SetPortFactory([&] { return std::make_unique<SimBytePort>(rig.Node, true, late); });
        rig.Can->SetDeviceFactory(
            [&](const CommSettings&) { return std::make_unique<SimCanDevice>(rig.Node, late); });
        ASSERT_EQ(rig.Open(), QString());
        TNodeOps ops(rig.S, *rig.Serial, *rig.Can, QLocale::c());
        const NodeTarget to{rig.S.NodeAddr, 0};
        const NodeOutcome written = ops.WriteParam(WriteRangeH, 500, to);
        EXPECT_FALSE(written.Ok());
        EXPECT_EQ(written.Status, NodeStatus::NoReply);
        // The acknowledgement comes during this read; its own answer may come in time or not.
        const NodeResult<ParamReading> read = ops.ReadParam(ReadRangeH, to);
        const std::optional<ParamReading>& r = read.Value;
        EXPECT_EQ(rig.Node->Configuration().RangeHigh, 500);
        if (r) {
            EXPECT_EQ(r->Text, "50");
        } else {
            EXPECT_EQ(read.Status, NodeStatus::NoReply);
        }
    }
}

// A restore against a node that acknowledges with zeros: every row once, counted as the node
// took it, so that --save saves.
TEST_P(WriteCheckTest, RestoreCountsTheRowsTheNodeTookAndWritesEachOnce)
{
    TParamBackup backup(*Ops, QLocale::c());
    SimNode::Config cfg = Node.Configuration();
    cfg.IntervalMs = 77;
    cfg.RangeLow = 200; // above the high end the node will have before the restore
    cfg.RangeHigh = 600;
    cfg.Spare[0x3006] = 0x4242;
    Node.SetConfiguration(cfg);
    const ParamSnapshot file = backup.Take("test", 0);
    Node.SetConfiguration(Narrow());

    for (SimWriteAck ack : AllAcks) {
        SCOPED_TRACE(AckName(ack));
        Node.SetWriteAck(ack);
        Sink.Entries.clear();
        TParamBackup::RestoreOptions options;
        options.Save = true;
        const TParamBackup::RestoreResult r = backup.Restore(file, options, 0);
        EXPECT_TRUE(r.Ok) << r.Why.toStdString();
        EXPECT_EQ(r.Written, 11);
        EXPECT_TRUE(r.Refused.empty());
        EXPECT_TRUE(r.Saved);
        EXPECT_EQ(Node.SavedConfig().RangeLow, 200);
        EXPECT_EQ(Node.SavedConfig().IntervalMs, 77);
        EXPECT_EQ(WritesSent(WriteRangeL), 1);
        EXPECT_EQ(WritesSent(WriteRangeH), 1);
        Node.SetConfiguration(Narrow());
    }

    // Refused rows are named once and not written again.
    Node.SetRefuseWrites(true);
    Node.SetWriteAck(SimWriteAck::Zeros);
    Sink.Entries.clear();
    const TParamBackup::RestoreResult refused = backup.Restore(file, {}, 0);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(WritesSent(WriteRangeL), 1);
    EXPECT_EQ(WritesSent(WriteInterv), 1);
    bool named = false;
    for (const RowResult& row : refused.Refused)
        named = named || row.Row->WriteTag == WriteRangeL;
    EXPECT_TRUE(named);
}

// Bit rate and node address move the node: a clone in which another row failed leaves them.
TEST_P(WriteCheckTest, LinkSettingsAreWrittenOnlyWhenEveryOtherRowMatched)
{
    TParamBackup backup(*Ops, QLocale::c());
    ParamSnapshot file = backup.Take("test", 0);
    for (BackupRow& row : file.Rows) {
        if (row.Object == 0x3001)
            row.Raw = {3, 0, 0, 0};
        if (row.Object == 0x3000)
            row.Raw = {0x26, 0, 0, 0};
        if (row.Object == 0x300A)
            row.Raw = {0x00, 0x09, 0, 0}; // 230.4 %: beyond the working range's limits
    }
    TParamBackup::RestoreOptions options;
    options.LinkSettings = true;
    const TParamBackup::RestoreResult r = backup.Restore(file, options, 0);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.LinkRowsHeld, 2);
    EXPECT_TRUE(r.Why.contains(QString::fromUtf8("波特率和节点号未写入"))) << r.Why.toStdString();
    EXPECT_EQ(Node.Node(), 0x25);
    EXPECT_EQ(Node.Configuration().BaudCode, 0);
    EXPECT_EQ(WritesSent(WriteBaud), 0);
    EXPECT_EQ(WritesSent(WriteNode), 0);

    // Once the other rows match, they go last.
    for (BackupRow& row : file.Rows)
        if (row.Object == 0x300A)
            row.Raw = {0x18, 0xFC, 0, 0};
    const TParamBackup::RestoreResult moved = backup.Restore(file, options, 0);
    EXPECT_TRUE(moved.Ok) << moved.Why.toStdString();
    EXPECT_EQ(Node.Node(), 0x26);
    EXPECT_EQ(Node.Configuration().BaudCode, 3);
}

// The interval is 16 bits on CAN and 8 on RS485, a spare row's write 16 bits of its 32: a value
// a write cannot carry whole is not written in part but named, and a compare sees the bits
// beyond (a CAN backup's interval on RS485: ParamBackupRestore); the parameter table writes
// the row's whole width.
TEST_P(WriteCheckTest, RowsAreWrittenAndComparedWithTheWidthTheLinkCarries)
{
    TParamBackup backup(*Ops, QLocale::c());
    SimNode::Config cfg = Node.Configuration();
    cfg.IntervalMs = 300;
    cfg.Spare[0x3006] = 0xABCD1234;
    Node.SetConfiguration(cfg);
    const ParamSnapshot file = backup.Take("test", 0);
    cfg.IntervalMs = 50;
    cfg.Spare[0x3006] = 0;
    Node.SetConfiguration(cfg);

    const TParamBackup::RestoreResult r = backup.Restore(file, {}, 0);
    EXPECT_FALSE(r.Ok);
    std::vector<uint16_t> refused;
    for (const RowResult& row : r.Refused)
        refused.push_back(row.Row->Object);
    // RS485 read the interval as the byte it writes (44), so that row is written as read.
    EXPECT_EQ(refused, std::vector<uint16_t>{0x3006});
    EXPECT_EQ(Node.Configuration().IntervalMs, IsCan() ? 300 : 44);
    EXPECT_EQ(Node.Configuration().Spare.at(0x3006), 0u);
    std::vector<uint16_t> differ;
    for (const RowDifference& d : backup.Compare(file, false, 0))
        differ.push_back(d.Row->Object);
    EXPECT_EQ(differ, refused);

    const RowResult wide = Access->WriteRow(*TParamTable::FindObject(0x2200), 400, To());
    EXPECT_TRUE(wide.Ok) << wide.Why.toStdString();
    EXPECT_EQ(Node.Configuration().IntervalMs, IsCan() ? 400 : 400 % 256);
    // The main window's interval field keeps its one-byte write.
    EXPECT_TRUE(Ops->WriteParam(WriteInterv, 300, To()).Ok());
    EXPECT_EQ(Node.Configuration().IntervalMs, 44);
}

INSTANTIATE_TEST_SUITE_P(Links, WriteCheckTest, testing::ValuesIn(AllLinkKinds),
                         LinkKindName<testing::TestParamInfo<LinkKind>>);

} // namespace
