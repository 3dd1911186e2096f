// The node operations over a route: the opener hands back the route it opened, the route (not
// the settings) decides how a request is encoded, and every exchange returns its own outcome.
#include "node/TNodeOps.h"

#include "link/TCanRoute.h"
#include "link/TLinkOpener.h"
#include "link/TSerialRoute.h"
#include "tests/support/LinkKinds.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/SimLinkRig.h"

#include <gtest/gtest.h>

namespace {

class NodeRouteTest : public testing::TestWithParam<LinkKind> {
protected:
    SimLinkRig Rig{GetParam().IsCan, GetParam().IsCard, 0x25};
    CommSettings& S = Rig.S;
};

TEST_P(NodeRouteTest, TheOpenerHandsBackTheRouteItOpened)
{
    TLinkOpener opener(S, *Rig.Serial, *Rig.Can);
    const TLinkOpener::Result r = opener.OpenLink(false);
    ASSERT_TRUE(r.Ok) << r.State.toStdString();
    ASSERT_NE(r.Route, nullptr);
    EXPECT_EQ(r.Route->IsCan(), GetParam().IsCan);
    EXPECT_FALSE(r.Route->IsLost());

    TNodeOps ops(S, *r.Route, QLocale::c());
    const NodeResult<ParamReading> version = ops.ReadParam(ReadSVer, {0x25, 0});
    ASSERT_TRUE(version.Value) << version.Text().toStdString();
    EXPECT_EQ(version.Value->Text, "V2.1");
}

TEST_P(NodeRouteTest, AnOpeningThatFailsSaysWhyAndHandsBackNoRoute)
{
    // A rate the link does not offer, on the port or on the device.
    (GetParam().IsCan && !GetParam().IsCard ? S.CANBaud : S.SerialBaud) = 12345;
    TLinkOpener opener(S, *Rig.Serial, *Rig.Can);
    const TLinkOpener::Result r = opener.OpenLink(false);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Route, nullptr);
    EXPECT_TRUE(r.State.contains(QStringLiteral("波特率"))) << r.State.toStdString();
}

// Each outcome belongs to its exchange: a later one, to another node, does not overwrite it.
TEST_P(NodeRouteTest, EveryExchangeKeepsItsOwnOutcome)
{
    ASSERT_EQ(Rig.Open(), QString());
    TNodeOps ops(S, *Rig.Serial, *Rig.Can, QLocale::c());
    ops.SetReplyTimeout(50);
    const NodeResult<ParamValue> silent = ops.ReadRow(ReadSVer, {0x26, 0});
    const NodeResult<ParamValue> answered = ops.ReadRow(ReadSVer, {0x25, 0});
    const NodeOutcome started = ops.StartReports({0x25, 0});
    const NodeOutcome stopped = ops.StopReports({0x25, 0});

    EXPECT_FALSE(silent.Value);
    EXPECT_EQ(silent.Status, NodeStatus::NoReply);
    EXPECT_EQ(silent.Text(), QStringLiteral("节点 26 未在 50 ms 内应答"));
    EXPECT_TRUE(ops.LinkFailure(silent).isEmpty());
    ASSERT_TRUE(answered.Value) << answered.Text().toStdString();
    EXPECT_TRUE(answered.Ok());
    EXPECT_TRUE(answered.Text().isEmpty());
    EXPECT_TRUE(started.Ok());
    EXPECT_TRUE(stopped.Ok());
    EXPECT_EQ(S.NodeAddr, 0x25); // the node asked came with each call, not from the settings
}

INSTANTIATE_TEST_SUITE_P(Links, NodeRouteTest, testing::ValuesIn(AllLinkKinds),
                         LinkKindName<testing::TestParamInfo<LinkKind>>);

// The settings name one link, the route another: the route decides.
TEST(NodeRouteChoice, TheRouteNotTheSettingsPicksTheEncoding)
{
    for (const bool onCan : {false, true}) {
        SCOPED_TRACE(onCan ? "CAN route, settings say RS485" : "RS485 route, settings say CAN");
        SimLinkRig rig(onCan, false, 0x25);
        ASSERT_EQ(rig.Open(), QString());
        RecordingSink sink;
        rig.Serial->SetExchangeSink(&sink);
        rig.Can->SetExchangeSink(&sink);
        TSerialRoute serial(*rig.Serial, *rig.Can);
        TCanRoute can(*rig.Can);
        NodeRoute& route = onCan ? static_cast<NodeRoute&>(can) : serial;
        CommSettings other = rig.S;
        other.IsCAN = !onCan;
        TNodeOps ops(other, route, QLocale::c());
        const NodeResult<ParamReading> version = ops.ReadParam(ReadSVer, {0x25, 0});
        ASSERT_TRUE(version.Value) << version.Text().toStdString();
        EXPECT_EQ(version.Value->Text, "V2.1");
        ASSERT_FALSE(sink.Entries.empty());
        const RecordingSink::Entry& request = sink.Entries.front();
        EXPECT_TRUE(request.Sent);
        EXPECT_EQ(request.HasId, onCan);
        EXPECT_EQ(request.Data.size(), onCan ? 8 : 10);
        if (onCan) {
            EXPECT_EQ(request.Id, 0x625);
        }
        rig.Serial->SetExchangeSink(nullptr);
        rig.Can->SetExchangeSink(nullptr);
    }
}

} // namespace
