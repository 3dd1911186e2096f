// The parameter table, row access and the backup file, against the in-process simulated node.
#include "node/TParamBackup.h"
#include "node/TParamTable.h"

#include "node/TNodeOps.h"
#include "node/TNodeScanner.h"
#include "node/TReadAllRun.h"
#include "tests/support/LinkKinds.h"
#include "tests/support/ParamCounts.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/SimLinkRig.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace {

TEST(ParamTable, HoldsEveryRowOfBothCatalogues)
{
    const auto& rows = TParamTable::Rows();
    std::set<int> reads;
    std::set<int> writes;
    std::set<uint16_t> objects;
    for (const ParamRow& r : rows) {
        if (r.Readable()) {
            reads.insert(r.ReadTag);
            EXPECT_EQ(r.Object, NodeCatalogue::ReadObjects[r.ReadTag]);
        }
        if (r.Writable()) {
            writes.insert(r.WriteTag);
            EXPECT_EQ(r.Object, NodeCatalogue::WriteObjects[r.WriteTag]);
        }
        EXPECT_TRUE(objects.insert(r.Object).second) << r.ObjectText().toStdString();
    }
    EXPECT_EQ(reads.size(), ReadableParamCount());
    EXPECT_EQ(writes.size(), WritableParamCount());
    EXPECT_EQ(rows.size(), ParamRowCount()); // one row an object

    struct Case {
        uint16_t Object;
        const char* Name;
        const char* Access;
        int ReadCode;
        int WriteCode;
        bool Restorable;
    };
    const Case cases[] = {
        {0x3001, "ReadBaud/WriteBaud", "读写", 0x16, 0x06, false},
        {0x3000, "ReadNode/WriteNode", "读写", 0x18, 0x08, false},
        {0x2200, "ReadInterv/WriteInterv", "读写", 0x17, 0x07, true},
        {0x6002, "ReadPos", "只读", 0x19, -1, false},
        {0x6001, "0x6001", "只读", 0x10, -1, false},
        {0x3006, "0x3006", "读写", 0x1B, 0x0B, true},
        {0x300F, "0x300F", "读写", 0x3F, 0x3E, true},
        {0x3007, "0x3007", "只写", -1, 0x27, false},
        {0x3009, "ReadZero/CZero", "读写", 0x2A, 0x29, false},
        {0x300A, "ReadRangeL/WriteRangeL", "读写", 0x2C, 0x2B, true},
    };
    for (const Case& c : cases) {
        const ParamRow* r = TParamTable::FindObject(c.Object);
        ASSERT_NE(r, nullptr) << c.Name;
        EXPECT_EQ(r->NameText(), QString::fromUtf8(c.Name));
        EXPECT_EQ(r->AccessText(), QString::fromUtf8(c.Access)) << c.Name;
        EXPECT_EQ(r->ReadCode(), c.ReadCode) << c.Name;
        EXPECT_EQ(r->WriteCode(), c.WriteCode) << c.Name;
        EXPECT_EQ(TParamTable::Restorable(*r), c.Restorable) << c.Name;
    }
}

TEST(ParamTable, WriteValuesFollowTheCatalogueRule)
{
    const ParamValue v = TParamTable::ValueOf(0xBEEF012C);
    EXPECT_EQ(TParamTable::WriteValueOf(*TParamTable::FindObject(0x2200), v), 0x2C);
    EXPECT_EQ(TParamTable::WriteValueOf(*TParamTable::FindObject(0x3000), v), 0x2C);
    EXPECT_EQ(TParamTable::WriteValueOf(*TParamTable::FindObject(0x300A), v), 0x012C);
    EXPECT_EQ(TParamTable::WriteValueOf(*TParamTable::FindObject(0x3006), v), 0x012C);
    EXPECT_EQ(TParamTable::WriteValueOf(*TParamTable::FindObject(0x3009), v), 0);
    EXPECT_EQ(TParamTable::RawText(v), "2C01EFBE");
}

TEST(ParamBackupFile, RoundTripsAndRefusesDamage)
{
    ParamSnapshot s;
    s.Node = 0x3F;
    s.Version = "V2.1";
    s.Taken = QDateTime(QDate(2026, 12, 15), QTime(20, 10, 0));
    s.Link = "RS485";
    s.Rows.push_back({0x2200, true, {0x4D, 0, 0, 0}, "77", {}});
    s.Rows.push_back({0x6001, false, {}, {}, "no answer"});
    QString why;
    const auto back = TParamBackup::FromJson(TParamBackup::ToJson(s), &why);
    ASSERT_TRUE(back) << why.toStdString();
    EXPECT_EQ(back->Node, 0x3F);
    EXPECT_EQ(back->Version, "V2.1");
    EXPECT_EQ(back->Taken, s.Taken);
    ASSERT_EQ(back->Rows.size(), 2u);
    EXPECT_EQ(back->Rows[0].Raw, s.Rows[0].Raw);
    EXPECT_FALSE(back->Rows[1].HasValue);
    EXPECT_EQ(back->OnCan, std::optional<bool>(false)); // from the link text of an older file
    s.OnCan = true;
    EXPECT_EQ(TParamBackup::FromJson(TParamBackup::ToJson(s), &why)->OnCan, std::optional<bool>(true));

    const char* damaged[] = {
        "",
        "[]",
        "{\"format\":\"veldrin-params\"}",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1",
            "taken":"2026-12-15T20:10:00","rows":[{"object":"2200","raw":"4D00000"}]})",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1",
            "taken":"2026-12-15T20:10:00","rows":[{"object":"2200","raw":"4D00000G"}]})",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1",
            "taken":"2026-12-15T20:10:00","rows":[{"object":"3007","raw":"00000000"}]})",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1",
            "taken":"2026-12-15T20:10:00","rows":[{"object":"2200","raw":"00000000"},
            {"object":"2200","raw":"00000000"}]})",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1",
            "taken":"yesterday","rows":[{"object":"2200","raw":"00000000"}]})",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1",
            "taken":"2026-12-15T20:10:00","rows":[{"object":"2200"}]})",
        R"({"format":"veldrin-params","formatVersion":1,"node":"01","version":"V2.1","bus":"usb",
            "taken":"2026-12-15T20:10:00","rows":[{"object":"2200","raw":"00000000"}]})",
    };
    for (const char* text : damaged) {
        why.clear();
        EXPECT_FALSE(TParamBackup::FromJson(QByteArray(text), &why)) << text;
        EXPECT_TRUE(why.startsWith(QStringLiteral("备份文件损坏"))) << text;
    }
}

// A bit-rate code means another rate on the other kind of link: the link settings of a backup
// go only to a node on the kind of link it was taken on; the other rows go anywhere.
TEST(ParamBackupRestore, LinkSettingsOnlyOnTheKindOfLinkTheyCameFrom)
{
    SimLinkRig rig(false, false, 0x01);
    ASSERT_EQ(rig.Open(), QString());
    TParamBackup backup(*rig.Ops, QLocale::c());
    ParamSnapshot file = backup.Take("RS485 sim 115200", 0);
    for (BackupRow& row : file.Rows)
        if (row.Object == 0x2200)
            row.Raw = {0x4D, 0, 0, 0};
    file.OnCan = true;

    TParamBackup::RestoreOptions options;
    options.LinkSettings = true;
    TParamBackup::RestoreResult r = backup.Restore(file, options, 0);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Written, 0);
    EXPECT_TRUE(r.Why.contains("CAN") && r.Why.contains("RS485")) << r.Why.toStdString();
    EXPECT_EQ(rig.Node->Configuration().IntervalMs, 50);

    options.LinkSettings = false;
    r = backup.Restore(file, options, 0);
    EXPECT_TRUE(r.Ok) << r.Why.toStdString();
    EXPECT_EQ(rig.Node->Configuration().IntervalMs, 0x4D);

    // An interval of 400 ms from CAN does not fit the byte RS485 writes: written in part it
    // would become 144, so it is not written, and a compare does not call 144 equal to it.
    for (BackupRow& row : file.Rows)
        if (row.Object == 0x2200)
            row.Raw = {0x90, 0x01, 0, 0};
    r = backup.Restore(file, options, 0);
    EXPECT_FALSE(r.Ok);
    ASSERT_EQ(r.Refused.size(), 1u);
    EXPECT_EQ(r.Refused[0].Row->Object, 0x2200);
    EXPECT_TRUE(r.Refused[0].Why.contains("90010000")) << r.Refused[0].Why.toStdString();
    EXPECT_EQ(rig.Node->Configuration().IntervalMs, 0x4D);
    rig.Node->SetConfiguration([&] {
        SimNode::Config c = rig.Node->Configuration();
        c.IntervalMs = 0x90;
        return c;
    }());
    const std::vector<RowDifference> differ = backup.Compare(file, false, 0);
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(differ[0].Row->Object, 0x2200);
}

// A node that takes writes without answering them holds every value: the read-back, not the
// silence, judges each row. A node that already holds a value too wide for this link's write
// (its own RS485 backup of a spare row with upper bits set) has nothing refused.
TEST(ParamBackupRestore, SilentWritesAndValuesAlreadyHeldAreJudgedByWhatTheNodeHolds)
{
    SimLinkRig rig(false, false, 0x01);
    ASSERT_EQ(rig.Open(), QString());
    rig.S.ReplyTimeout = 50; // every unanswered write waits this long
    TParamBackup backup(*rig.Ops, QLocale::c());
    rig.Node->SetConfiguration([&] {
        SimNode::Config c = rig.Node->Configuration();
        c.Spare[0x3006] = 0x00010005;
        return c;
    }());
    ParamSnapshot own = backup.Take("RS485 sim 115200", 0);
    TParamBackup::RestoreResult r = backup.Restore(own, {}, 0);
    EXPECT_TRUE(r.Ok) << r.Why.toStdString();
    EXPECT_TRUE(r.Refused.empty());
    EXPECT_EQ(rig.Node->Configuration().Spare.at(0x3006), 0x00010005u);

    ParamSnapshot wanted = own;
    for (BackupRow& row : wanted.Rows) {
        if (row.Object == 0x2200)
            row.Raw = {0x4D, 0, 0, 0};
        if (row.Object == 0x300B) // the high range end, 60.0 %
            row.Raw = {0x58, 0x02, 0, 0};
    }
    rig.Node->SetWriteAck(SimWriteAck::None);
    r = backup.Restore(wanted, {}, 0);
    EXPECT_TRUE(r.Ok) << r.Why.toStdString();
    EXPECT_TRUE(r.Refused.empty()) << r.Refused.size();
    EXPECT_TRUE(r.Differences.empty());
    EXPECT_GT(r.Written, 0);
    EXPECT_EQ(rig.Node->Configuration().IntervalMs, 0x4D);
    EXPECT_EQ(rig.Node->Configuration().RangeHigh, 600);

    // Unanswered and not taken: the row reads back otherwise and is not counted as written.
    rig.Node->SetRefuseWrites(true);
    const int before = r.Written;
    for (BackupRow& row : wanted.Rows)
        if (row.Object == 0x2200)
            row.Raw = {0x20, 0, 0, 0};
    r = backup.Restore(wanted, {}, 0);
    EXPECT_FALSE(r.Ok);
    ASSERT_EQ(r.Differences.size(), 1u);
    EXPECT_EQ(r.Differences[0].Row->Object, 0x2200);
    EXPECT_EQ(r.Written, before - 1);
    EXPECT_EQ(rig.Node->Configuration().IntervalMs, 0x4D);
}

// Row access over the real link classes, with the simulated node behind the port or device.
class ParamAccessTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Rig.Open(), QString());
        Ops = std::make_unique<TNodeOps>(S, *Rig.Serial, *Rig.Can, QLocale::c());
        Access = std::make_unique<TParamAccess>(S, *Ops, QLocale::c());
    }

    SimLinkRig Rig{GetParam().IsCan, GetParam().IsCard, 0x7F};
    CommSettings& S = Rig.S;
    SimNode* Node = Rig.Node.get();
    std::unique_ptr<TNodeOps> Ops;
    std::unique_ptr<TParamAccess> Access;
};

TEST_P(ParamAccessTest, ReadAllReportsProgressAndStopsWhenCancelled)
{
    std::vector<int> seen;
    const auto all = Access->ReadAll({S.NodeAddr, 0}, [&](int done, int total) {
        EXPECT_EQ(size_t(total), ReadableParamCount());
        seen.push_back(done);
        return true;
    });
    ASSERT_EQ(all.size(), ReadableParamCount());
    for (const RowResult& r : all)
        EXPECT_TRUE(r.Ok) << r.Row->ObjectText().toStdString() << " " << r.Why.toStdString();
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(size_t(seen.back()), ReadableParamCount());
    const RowResult& version = all[ReadIndexOf(ReadSVer)];
    EXPECT_EQ(Access->Decode(*version.Row, version.Value), "V2.1");

    const auto part = Access->ReadAll({S.NodeAddr, 0}, [](int done, int) { return done < 3; });
    EXPECT_EQ(part.size(), 3u);
}

// The long runs go one exchange at a time: a step sends what one row needs (a write may be
// checked by reading the row back; a restore first reads the version and a range end), the
// count done only grows, and stepping to the end does what the blocking call does.
TEST_P(ParamAccessTest, LongRunsGoOneRowAStep)
{
    RecordingSink sink;
    Rig.Serial->SetExchangeSink(&sink);
    Rig.Can->SetExchangeSink(&sink);
    const auto sent = [&] {
        return std::count_if(sink.Entries.begin(), sink.Entries.end(),
                             [](const RecordingSink::Entry& e) { return e.Sent; });
    };
    ASSERT_TRUE(Access->ReadRow(*TParamTable::FindObject(0x2200), {S.NodeAddr, 0}).Ok);
    const auto perRequest = sent();
    ASSERT_GT(perRequest, 0);
    // Steps to the end; false when a step sent more than two requests or went back.
    const auto stepAll = [&](TRowRun& run) {
        bool oneRowAStep = true;
        int steps = 0;
        for (bool more = true; more; ++steps) {
            const auto before = sent();
            const int done = run.Done();
            more = run.Step();
            oneRowAStep &= sent() - before <= 2 * perRequest && run.Done() >= done;
        }
        EXPECT_EQ(run.Done(), run.Total());
        return oneRowAStep ? steps : -1;
    };

    TReadAllRun read(*Access, *Ops, {S.NodeAddr, 0});
    EXPECT_EQ(size_t(stepAll(read)), ReadableParamCount());
    ASSERT_EQ(read.Results().size(), ReadableParamCount());
    const std::vector<RowResult> blocking = Access->ReadAll({S.NodeAddr, 0});
    ASSERT_EQ(blocking.size(), ReadableParamCount());
    for (size_t i = 0; i < blocking.size(); ++i) {
        EXPECT_EQ(read.Results()[i].Row, blocking[i].Row);
        EXPECT_EQ(read.Results()[i].Value, blocking[i].Value) << i;
    }

    TParamBackup backup(*Ops, QLocale::c());
    const ParamSnapshot file = backup.SnapshotOf(read.Results(), "sim");
    SimNode::Config changed = Node->Configuration();
    const SimNode::Config wanted = changed;
    changed.IntervalMs = 77;
    changed.RangeLow = -300;
    Node->SetConfiguration(changed);
    auto compare = backup.StartCompare(file, false, 0);
    EXPECT_GT(stepAll(*compare), 1);
    EXPECT_EQ(compare->Result().size(), 2u);

    auto restore = backup.StartRestore(file, {}, 0);
    EXPECT_GT(stepAll(*restore), 1);
    EXPECT_TRUE(restore->Result().Ok) << restore->Result().Why.toStdString();
    EXPECT_EQ(Node->Configuration().IntervalMs, wanted.IntervalMs);
    EXPECT_EQ(Node->Configuration().RangeLow, wanted.RangeLow);
    EXPECT_TRUE(backup.Compare(file, false, 0).empty());
}

TEST_P(ParamAccessTest, SpareRowsKeepWhatIsWrittenAndRefusalsAreNamed)
{
    const ParamRow& spare = *TParamTable::FindObject(0x300D);
    ASSERT_TRUE(Access->WriteRow(spare, 0xA55A, {S.NodeAddr, 0}).Ok);
    const RowResult back = Access->ReadRow(spare, {S.NodeAddr, 0});
    ASSERT_TRUE(back.Ok);
    EXPECT_EQ(TParamTable::RawText(back.Value), "5AA50000");
    // A wider value than a write carries (16 bits) is no match for its low half alone.
    EXPECT_TRUE(Access->SameValue(spare, TParamTable::ValueOf(0x12345678), TParamTable::ValueOf(0x12345678)));
    EXPECT_FALSE(Access->SameValue(spare, TParamTable::ValueOf(0x12345678), TParamTable::ValueOf(0x5678)));
    EXPECT_TRUE(Access->SameValue(spare, TParamTable::ValueOf(0x5678), TParamTable::ValueOf(0x5678)));

    // A range end beyond the limits: CAN aborts, RS485 answers the value still in force.
    const RowResult refused = Access->WriteRow(*TParamTable::FindObject(0x300B), 1500, {S.NodeAddr, 0});
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Refused);
    if (S.IsCAN) {
        EXPECT_EQ(refused.AbortCode, 0x06090030u);
        EXPECT_TRUE(refused.Why.contains("06090030")) << refused.Why.toStdString();
    } else {
        EXPECT_TRUE(refused.Why.contains("150 %")) << refused.Why.toStdString();
    }
    // A bit rate the node answers otherwise cannot be read back at the old rate.
    const RowResult baud = Access->WriteRow(*TParamTable::FindObject(0x3001), 14, {S.NodeAddr, 0});
    EXPECT_EQ(baud.Refused, S.IsCAN);
    EXPECT_EQ(baud.Unconfirmed, !S.IsCAN);
    EXPECT_EQ(Node->Configuration().BaudCode, 0);
}

TEST_P(ParamAccessTest, ScannerFindsTheNodeAtTheLastAddressOnly)
{
    TNodeScanner scanner(S, *Rig.Serial, *Rig.Can);
    int calls = 0;
    const auto hits = scanner.Scan(S.IsCAN ? S.CANBaud : S.SerialBaud, [&](int, int total) {
        EXPECT_EQ(total, 127);
        ++calls;
        return true;
    });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Node, 0x7F);
    EXPECT_EQ(hits[0].Version, "V2.1");
    EXPECT_EQ(calls, 128);
    EXPECT_FALSE(scanner.Cancelled());
    // A whole line or bus at one rate is announced as the second it takes at most.
    EXPECT_EQ(scanner.EstimateSeconds({S.IsCAN ? S.CANBaud : S.SerialBaud}), 1);
    // The scan's own node operations leave the window's settings alone.
    EXPECT_EQ(S.NodeAddr, 0x7F);

    const auto none = scanner.Scan(0, [](int done, int) { return done < 5; });
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(scanner.Cancelled());
}

INSTANTIATE_TEST_SUITE_P(Links, ParamAccessTest, testing::ValuesIn(AllLinkKinds),
                         LinkKindName<testing::TestParamInfo<LinkKind>>);

} // namespace
