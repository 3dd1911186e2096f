// The CAN fault options of the simulated node: what leaves before each reply, and refused
// writes.
#include "sim/SimCanPeer.h"
#include "sim/SimNode.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstring>

namespace {

CanMessage Request(QByteArray hex)
{
    const QByteArray data = QByteArray::fromHex(hex);
    CanMessage m;
    m.Id = 0x601;
    m.Len = uint8_t(data.size());
    std::memcpy(m.Data, data.constData(), data.size());
    return m;
}

// "ID:DATA" of each frame, in the order they leave.
QStringList Frames(const std::vector<CanMessage>& out)
{
    QStringList list;
    for (const CanMessage& m : out) {
        list << QStringLiteral("%1:%2").arg(m.Id, 0, 16).arg(QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(m.Data), m.Len).toHex().toUpper()));
    }
    return list;
}

} // namespace

TEST(SimCanPeer, FaultOptionsPutFramesBeforeTheReplyOrRefuseWrites)
{
    struct Case {
        const char* what;
        SimFaults faults;
        QByteArray request;
        QStringList out;
        uint16_t intervalAfter;
    };
    SimFaults report, stale, refuse, both;
    report.ReportBeforeReply = true;
    stale.StaleReply = true;
    refuse.RefuseWrites = true;
    both.ReportBeforeReply = both.StaleReply = true;
    const Case cases[] = {
        {"plain read", {}, "400B100000000000", {"581:430B100056322E31"}, 50},
        {"report first", report, "400B100000000000", {"181:FA000000", "581:430B100056322E31"}, 50},
        {"late reply of a version read first", stale, "4000220000000000",
         {"581:430B100056322E31", "581:4B00220032000000"}, 50},
        {"late reply of a position read before a version read", stale, "400B100000000000",
         {"581:4B026000FA000000", "581:430B100056322E31"}, 50},
        {"both, report first", both, "4000220000000000",
         {"181:FA000000", "581:430B100056322E31", "581:4B00220032000000"}, 50},
        {"refused write", refuse, "2200220014000000", {"581:8000220030000906"}, 50},
        {"reads still answered", refuse, "4000220000000000", {"581:4B00220032000000"}, 50},
        {"writes taken without the option", {}, "2200220014000000", {"581:6000220000000000"}, 20},
    };
    for (const Case& c : cases) {
        SimNode node;
        node.SetSetPoint(250, 0);
        SimCanPeer peer(node, c.faults);
        peer.Receive(Request(c.request), 10);
        EXPECT_EQ(Frames(peer.TakeDue(10)), c.out) << c.what;
        EXPECT_EQ(node.Configuration().IntervalMs, c.intervalAfter) << c.what;
    }
}

TEST(SimCanPeer, NothingLeavesBeforeRequestsThatGetNoReply)
{
    SimFaults faults;
    faults.ReportBeforeReply = faults.StaleReply = faults.RefuseWrites = true;
    SimNode node;
    SimCanPeer peer(node, faults);
    CanMessage start = Request("0100");
    start.Id = 0x001;
    peer.Receive(start, 0);
    peer.Receive(Request("40"), 0); // too short to be a request
    EXPECT_TRUE(peer.TakeDue(0).empty());
    EXPECT_TRUE(node.Reporting());
}
