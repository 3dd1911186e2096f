// The node session on its own, without a window or a command line: against the veldrin-node
// program on a stable pseudo-terminal link or a virtual CAN bus, the reports it watches pause
// while the node is gone and resume when a new node comes up at the same place; after the stop
// the poll ends by itself.
#include "link/TCanLink.h"
#include "link/TSerialMod.h"
#include "node/NodeCatalogue.h"
#include "node/ParamDef.h"
#include "node/TNodeOps.h"
#include "node/TNodeSession.h"
#include "node/TReportWatch.h"
#include "settings/CommSettings.h"
#include "sim/NodeProcess.h"
#include "sim/SimNode.h"
#include "tests/support/FreeTcpPort.h"
#include "tests/support/LinkKinds.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

class NodeSessionTest : public ::testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override
    {
        const LinkKind& link = GetParam();
        S.NodeAddr = 1;
        S.PortNo = 1;
        S.SerialBaud = 115200;
        S.CANBaud = 250000;
        S.IsCAN = link.IsCan;
        S.IsCard = link.IsCard;
        if (link.IsCan && !link.IsCard) {
            const QString iface = VirtualCanInterface();
            NodeArgs << "--can" << "virtualcan:" + iface;
            S.CanPlugin = QStringLiteral("virtualcan");
            S.CanInterface = iface;
        } else {
            // A link that stays where it is while the node behind it restarts.
            S.PortName = Dir.filePath("node");
            NodeArgs << "--pty" << "--link" << S.PortName;
            if (link.IsCard)
                NodeArgs << "--card";
        }
        NodeArgs << "--report-every" << "20";
    }

    void TearDown() override
    {
        Session.reset();
        Stop();
    }

    bool StartNode() { return !NodeProcess::Start(Node, NodeArgs).isEmpty(); }
    void Stop()
    {
        NodeProcess::Kill(Node);
    }

    // Opens the session and counts each position the watch shows.
    void OpenSession()
    {
        Session = std::make_unique<TNodeSession>(S);
        const TLinkOpener::Result r = Session->Open(false);
        ASSERT_TRUE(r.Ok) << r.State.toStdString();
        QObject::connect(&Session->Reports().PollTimer(), &QTimer::timeout, [this] {
            Session->Reports().Poll([this](const QString&, const ArrivalTime&) { ++Shown; });
        });
    }

    // Asks for reports until they come: a virtual bus may take a moment to route both ways.
    bool ReportsFlow()
    {
        TReportWatch& reports = Session->Reports();
        return QTest::qWaitFor(
            [&] {
                if (!reports.Reporting())
                    reports.Start();
                const int before = Shown;
                QTest::qWait(200);
                return Shown > before;
            },
            20000);
    }

    QTemporaryDir Dir;
    CommSettings S;
    QStringList NodeArgs;
    QProcess Node;
    std::unique_ptr<TNodeSession> Session;
    int Shown = 0;
};

TEST_P(NodeSessionTest, ReportsPauseWhileTheNodeIsGoneAndResumeWhenItIsBack)
{
    ASSERT_TRUE(StartNode()) << Node.readAllStandardError().toStdString();
    OpenSession();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ReportsFlow());
    TReportWatch& reports = Session->Reports();

    QSignalSpy lost(Session.get(), &TNodeSession::Lost);
    QSignalSpy back(Session.get(), &TNodeSession::Reconnected);
    Stop();
    // A virtual bus without the node only goes quiet; a pseudo-terminal goes away.
    if (!(GetParam().IsCan && !GetParam().IsCard)) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 20000));
        EXPECT_TRUE(Session->IsDown());
        EXPECT_TRUE(Session->LinkLost());
        EXPECT_FALSE(Session->DownReason().isEmpty());
        EXPECT_FALSE(reports.PollTimer().isActive()); // nothing is read while it is down
        EXPECT_TRUE(reports.Reporting());             // the user's choice stands
    }

    ASSERT_TRUE(StartNode()) << Node.readAllStandardError().toStdString();
    if (lost.count() > 0) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return back.count() > 0; }, 20000));
    }
    const int before = Shown;
    // Asked again by the session, not by this test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown >= before + 3; }, 20000))
        << "reports after the node came back: " << Shown - before;
    EXPECT_FALSE(Session->LinkLost());

    // The stop ends the poll by itself once the reports on their way are read.
    QSignalSpy tailEnded(&reports, &TReportWatch::TailEnded);
    ASSERT_TRUE(reports.Stop().Ok());
    EXPECT_FALSE(reports.Reporting());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tailEnded.count() == 1; }, 10000));
    EXPECT_FALSE(reports.PollTimer().isActive());
}

INSTANTIATE_TEST_SUITE_P(Links, NodeSessionTest,
                         ::testing::Values(AllLinkKinds[0], AllLinkKinds[1], AllLinkKinds[3]),
                         LinkKindName<::testing::TestParamInfo<LinkKind>>);

// Settings for the simulated node behind one kind of link.
CommSettings SimulatedLink(const LinkKind& link, int serialBaud, int canBaud, uint8_t node)
{
    CommSettings s;
    s.IsCAN = link.IsCan;
    s.IsCard = link.IsCard;
    s.PortNo = 1;
    s.SerialBaud = serialBaud;
    s.CANBaud = canBaud;
    s.NodeAddr = node;
    return s;
}

// The simulated node stands behind every link, at the address and rate the settings give.
TEST(NodeSession, SimulatedNodeAnswersOnEveryLink)
{
    for (const LinkKind& link : AllLinkKinds) {
        SCOPED_TRACE(link.Name);
        CommSettings s = SimulatedLink(link, 38400, 100000, 0x2A);
        TNodeSession session(s);
        auto node = std::make_shared<SimNode>();
        session.UseSimulatedNode(node);
        EXPECT_EQ(session.Simulated(), node.get());
        session.PlaceSimulatedNode();
        EXPECT_EQ(node->Configuration().Node, 0x2A);
        ASSERT_TRUE(session.Open(false).Ok);
        const std::optional<ParamReading> version = session.Ops().ReadParam(ReadSVer, {s.NodeAddr, 0}).Value;
        ASSERT_TRUE(version.has_value());
        EXPECT_EQ(version->Text, QStringLiteral("V2.1"));
        const std::optional<ParamReading> baud = session.Ops().ReadParam(ReadBaud, {s.NodeAddr, 0}).Value;
        ASSERT_TRUE(baud.has_value());
        EXPECT_EQ(baud->Text, link.IsCan ? QStringLiteral("100k") : QStringLiteral("38.4k"));
    }
}

// While something else holds the line the reports pause; a holder that needs the port itself
// has the link give it up, and the release opens it again from the link's own settings.
TEST(NodeSession, AHeldLinePausesItsReportsAndGivesUpItsPortWhenAsked)
{
    for (const bool closeLink : {false, true}) {
        SCOPED_TRACE(closeLink ? "port given up" : "port kept");
        CommSettings s = SimulatedLink(AllLinkKinds[0], 115200, 250000, 1);
        TNodeSession session(s);
        session.UseSimulatedNode(std::make_shared<SimNode>());
        ASSERT_TRUE(session.Open(false).Ok);
        ASSERT_TRUE(session.Reports().Start().Ok());
        QSignalSpy held(&session, &TNodeSession::LineHeld);
        QSignalSpy released(&session, &TNodeSession::LineReleased);

        session.Hold(QStringLiteral("a scan"), closeLink);
        EXPECT_TRUE(session.IsHeld());
        EXPECT_EQ(session.Holder(), QStringLiteral("a scan"));
        ASSERT_EQ(held.count(), 1);
        EXPECT_EQ(held.at(0).at(0).toString(), QStringLiteral("a scan"));
        EXPECT_FALSE(session.Reports().PollTimer().isActive());
        EXPECT_EQ(session.Serial().IsOpen(), !closeLink);
        EXPECT_FALSE(session.IsDown()); // given up is not lost

        session.Release();
        EXPECT_FALSE(session.IsHeld());
        ASSERT_EQ(released.count(), 1);
        EXPECT_FALSE(released.at(0).at(0).toString().isEmpty());
        EXPECT_TRUE(session.Serial().IsOpen());
        EXPECT_TRUE(session.Reports().PollTimer().isActive());
        EXPECT_TRUE(session.Reports().Reporting());
        EXPECT_TRUE(session.Ops().ReadParam(ReadSVer, {1, 0}).Ok());
    }
}

// The link carries its own copy: settings changed afterwards reach it only when it is opened
// with them.
TEST(NodeSession, SettingsChangedAfterTheOpenDoNotReachTheLink)
{
    CommSettings s = SimulatedLink(AllLinkKinds[0], 115200, 250000, 1);
    TNodeSession session(s);
    session.UseSimulatedNode(std::make_shared<SimNode>());
    ASSERT_TRUE(session.Open(false).Ok);
    s.IsCAN = true;
    s.NodeAddr = 5;
    EXPECT_FALSE(session.Ops().OnCan());
    EXPECT_EQ(session.Settings().NodeAddr, 1);
    session.UseSettings(s);
    ASSERT_TRUE(session.Open(true).Ok);
    EXPECT_TRUE(session.Ops().OnCan());
    EXPECT_EQ(session.Settings().NodeAddr, 5);
}

// After the link came back the node may not be reporting yet (a bus can return before the node
// on it): the watch asks once a second until a report arrives, and then no more.
TEST(NodeSession, AsksForReportsAgainUntilOneArrives)
{
    for (const LinkKind& link : AllLinkKinds) {
        SCOPED_TRACE(link.Name);
        CommSettings s = SimulatedLink(link, 115200, 250000, 1);
        TNodeSession session(s);
        auto node = std::make_shared<SimNode>();
        const auto setInterval = [&](uint16_t ms) {
            std::lock_guard<std::mutex> lock(node->Lock);
            SimNode::Config cfg = node->Configuration();
            cfg.IntervalMs = ms;
            node->SetConfiguration(cfg);
        };
        setInterval(0); // switched on, but nothing to send yet
        session.UseSimulatedNode(node);
        session.PlaceSimulatedNode();
        ASSERT_TRUE(session.Open(false).Ok);
        TReportWatch& reports = session.Reports();
        int shown = 0;
        QObject::connect(&reports.PollTimer(), &QTimer::timeout, &session, [&] {
            reports.Poll([&](const QString&, const ArrivalTime&) { ++shown; });
        });
        ASSERT_TRUE(reports.Start().Ok());
        ASSERT_TRUE(node->Reporting());

        // As after a loss: the node came back without its reports on.
        reports.Pause();
        ASSERT_TRUE(session.Ops().StopReports({s.NodeAddr, 0}).Ok());
        ASSERT_TRUE(reports.Resume());
        EXPECT_TRUE(node->Reporting());
        ASSERT_TRUE(session.Ops().StopReports({s.NodeAddr, 0}).Ok());
        EXPECT_TRUE(QTest::qWaitFor([&] { return node->Reporting(); }, 5000)) << "asked again";

        // Once a report came, the asking ends.
        setInterval(20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 5000));
        ASSERT_TRUE(session.Ops().StopReports({s.NodeAddr, 0}).Ok());
        QTest::qWait(2500);
        EXPECT_FALSE(node->Reporting());
        reports.Drop();
    }
}

} // namespace
