// The scanner against veldrin-node serving several addresses, late ones among them, on all
// four links: real serial ports on pseudo-terminals and the virtualcan bus.
#include "node/TNodeScanner.h"

#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"
#include "node/NodeCatalogue.h"
#include "sim/NodeProcess.h"
#include "tests/support/FreeTcpPort.h"
#include "tests/support/LinkKinds.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

class NodeScannerTest : public testing::TestWithParam<LinkKind> {
protected:
    void TearDown() override
    {
        Scanner.reset();
        Can.reset();
        Serial.reset();
        Node.terminate();
        Node.waitForFinished(10000);
    }

    // Starts veldrin-node with the options and opens the link to it.
    void Start(const QStringList& options)
    {
        S.IsCAN = GetParam().IsCan;
        S.IsCard = GetParam().IsCard;
        S.PortNo = 1;
        S.SerialBaud = 115200;
        S.CANBaud = 250000;
        S.NodeAddr = 1;
        QStringList args = options;
        if (S.IsCAN && !S.IsCard) {
            S.CanPlugin = QStringLiteral("virtualcan");
            S.CanInterface = VirtualCanInterface();
            args << "--can" << "virtualcan:" + S.CanInterface;
        } else {
            args << "--pty";
            if (S.IsCard)
                args << "--card";
        }
        const QString named = NodeProcess::Start(Node, args, 30000);
        ASSERT_FALSE(named.isEmpty()) << "veldrin-node did not come up";
        if (!S.IsCAN || S.IsCard)
            S.PortName = named;
        Serial = std::make_unique<TSerialMod>(S);
        Can = std::make_unique<TCanLink>(S, *Serial);
        const TLinkOpener::Result r = TLinkOpener(S, *Serial, *Can).OpenLink(false);
        ASSERT_TRUE(r.Ok) << r.State.toStdString();
        if (S.IsCAN && !S.IsCard) {
            // The virtual bus routes both ways once the node has heard from us.
            const CanRequest ask = *NodeCatalogue::ReadRequest(ReadSVer);
            uint8_t reply[8];
            for (int i = 0; i < 50; ++i)
                if (Can->GuardedSendCanToNode(0, 0x7F, ask.data(), 8)
                    && Can->ReadCanReply(0x7F, ask.data(), reply, 100))
                    break;
        }
        Scanner = std::make_unique<TNodeScanner>(S, *Serial, *Can);
        // A busy machine may hold the node program past the scan's 30 ms for a real node; with
        // the whole reply wait every answer is heard, however late it is scheduled.
        Scanner->SetTimeout(TSerialMod::ReplyTimeoutMs);
    }

    int32_t Rate() const { return S.IsCAN ? S.CANBaud : S.SerialBaud; }

    static QStringList Listed(const std::vector<ScanHit>& hits)
    {
        QStringList out;
        for (const ScanHit& h : hits)
            out << QStringLiteral("%1 %2").arg(h.Node, 2, 16, QLatin1Char('0')).arg(h.Version);
        return out;
    }

    CommSettings S;
    QProcess Node;
    std::unique_ptr<TSerialMod> Serial;
    std::unique_ptr<TCanLink> Can;
    std::unique_ptr<TNodeScanner> Scanner;
};

// Nodes that answer late, the first of them before any other answered, are all found, in
// address order, while the caller's event loop runs.
TEST_P(NodeScannerTest, LateNodesAreFoundFromTheEventLoop)
{
    struct Case {
        const char* Delay;
        const char* Nodes;
    };
    for (const Case& c : {Case{"0", "01,05,7F"}, Case{"25", "01,05,7F"}, Case{"25", "40"}}) {
        SCOPED_TRACE(std::string("--delay ") + c.Delay + " --node " + c.Nodes);
        Start({"--node", c.Nodes, "--delay", c.Delay});
        QSignalSpy found(Scanner.get(), &TNodeScanner::NodeFound);
        QSignalSpy progress(Scanner.get(), &TNodeScanner::Progress);
        QSignalSpy finished(Scanner.get(), &TNodeScanner::Finished);
        Scanner->Start(Rate());
        // Start hands back at once: the scan goes on in the event loop.
        EXPECT_TRUE(Scanner->Running());
        EXPECT_TRUE(finished.wait(60000));
        EXPECT_FALSE(Scanner->Running());
        QStringList expected;
        for (const QString& n : QString::fromLatin1(c.Nodes).split(','))
            expected << n.toLower() + " V2.1";
        EXPECT_EQ(Listed(Scanner->Hits()), expected);
        EXPECT_EQ(found.size(), expected.size());
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.last().at(0).toInt(), TNodeScanner::NodeCount);
        EXPECT_EQ(progress.last().at(1).toInt(), TNodeScanner::NodeCount);
        EXPECT_FALSE(Scanner->Cancelled());
        EXPECT_TRUE(Scanner->LinkFailure().isEmpty()) << Scanner->LinkFailure().toStdString();
        if (!S.IsCAN && QByteArray(c.Delay) != "0") {
            // RS485 waits at each address for as long as the slowest node took.
            EXPECT_GT(Scanner->AddressWaitMs(), 25.0);
        }
        TearDown();
    }
}

TEST_P(NodeScannerTest, StopEndsTheScanAtTheNextStep)
{
    Start({"--node", "7F"});
    QSignalSpy finished(Scanner.get(), &TNodeScanner::Finished);
    QObject::connect(Scanner.get(), &TNodeScanner::Progress, Scanner.get(), [&](int done, int) {
        if (done >= 10)
            Scanner->Stop();
    });
    Scanner->Start(Rate());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(Scanner->Cancelled());
    EXPECT_TRUE(Scanner->Hits().empty());
    // A new scan after a stop starts afresh and finds the node.
    Scanner->Start(Rate());
    QObject::disconnect(Scanner.get(), &TNodeScanner::Progress, nullptr, nullptr);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(Scanner->Cancelled());
    EXPECT_EQ(Listed(Scanner->Hits()), QStringList{"7f V2.1"});
}

// The node program goes away during the scan: the scan ends with the reason, the addresses
// after it unasked.
TEST_P(NodeScannerTest, ALinkLostOnTheWayEndsTheScanWithItsReason)
{
    if (GetParam().IsCan && !GetParam().IsCard)
        GTEST_SKIP() << "the whole bus is asked before the first answer comes";
    Start({"--node", "01", "--delay", "20"});
    QSignalSpy finished(Scanner.get(), &TNodeScanner::Finished);
    QObject::connect(Scanner.get(), &TNodeScanner::NodeFound, Scanner.get(), [&] {
        Node.kill();
        Node.waitForFinished(10000);
    });
    Scanner->Start(Rate());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(Listed(Scanner->Hits()), QStringList{"01 V2.1"});
    EXPECT_FALSE(Scanner->LinkFailure().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Links, NodeScannerTest, testing::ValuesIn(AllLinkKinds),
                         LinkKindName<testing::TestParamInfo<LinkKind>>);

} // namespace
