// The node operations on both CAN links (virtualcan, and the adapter card on a pseudo-terminal)
// against the veldrin-node program misbehaving as real nodes do: a report or a late reply to
// another request just before each reply, refused writes, and refusals of every kind.
#include "node/TNodeOps.h"

#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"
#include "settings/CommSettings.h"
#include "sim/NodeProcess.h"
#include "tests/support/FreeTcpPort.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct CanPath {
    const char* Name;
    bool Card;
};

void PrintTo(const CanPath& p, std::ostream* os)
{
    *os << p.Name;
}

class CanNodeReplies : public testing::TestWithParam<CanPath> {
protected:
    void TearDown() override { Stop(); }

    // Closes the link (the CAN link closes its device as it goes) and ends the node.
    void Stop()
    {
        Ops.reset();
        Can.reset();
        Serial.reset();
        Node.terminate();
        Node.waitForFinished(10000);
    }

    // Starts veldrin-node (node 01) with the options and opens the link to it.
    void Start(const QStringList& options)
    {
        S.IsCAN = true;
        S.IsCard = GetParam().Card;
        S.PortNo = 1;
        S.SerialBaud = 115200;
        S.CANBaud = 250000;
        S.NodeAddr = 1;
        QStringList args = options;
        if (S.IsCard) {
            args << "--pty" << "--card";
        } else {
            S.CanPlugin = QStringLiteral("virtualcan");
            S.CanInterface = VirtualCanInterface();
            args << "--can" << "virtualcan:" + S.CanInterface;
        }
        const QString named = NodeProcess::Start(Node, args, 30000);
        ASSERT_FALSE(named.isEmpty()) << "veldrin-node did not come up";
        if (S.IsCard)
            S.PortName = named;
        Serial = std::make_unique<TSerialMod>(S);
        Can = std::make_unique<TCanLink>(S, *Serial);
        TLinkOpener opener(S, *Serial, *Can);
        const TLinkOpener::Result r = opener.OpenLink(false);
        ASSERT_TRUE(r.Ok) << r.State.toStdString();
        Ops = std::make_unique<TNodeOps>(S, *Serial, *Can, QLocale::c());
        // The virtual bus routes both ways once the node has heard from us.
        for (int i = 0; i < 50 && !Ops->ReadParam(ReadSVer, To()).Value; ++i) {
        }
    }

    // The node the settings name, at priority.
    NodeTarget To(uint8_t priority = 0) const { return {S.NodeAddr, priority}; }

    QString Read(int tag)
    {
        const NodeResult<ParamReading> read = Ops->ReadParam(tag, To());
        const std::optional<ParamReading>& r = read.Value;
        EXPECT_TRUE(r) << tag << ": " << read.Text().toStdString();
        return r ? r->Text : QString();
    }

    CommSettings S;
    QProcess Node;
    std::unique_ptr<TSerialMod> Serial;
    std::unique_ptr<TCanLink> Can;
    std::unique_ptr<TNodeOps> Ops;
};

TEST_P(CanNodeReplies, EachReadGetsItsOwnAnswerWhateverComesBefore)
{
    for (const char* fault : {"--report-before-reply", "--stale-reply"}) {
        SCOPED_TRACE(fault);
        Start({fault, "--rate", "0"});
        // Every later read would trail by one if a stray frame were taken as a reply.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Read(ReadSVer), "V2.1");
            EXPECT_EQ(Read(ReadNode), "01");
            EXPECT_EQ(Read(ReadInterv), "50");
            const NodeOutcome sent = Ops->SendPwm(125, To());
            ASSERT_TRUE(sent.Ok()) << sent.Text().toStdString();
            EXPECT_EQ(Read(ReadPos), "12.5");
        }
        Stop();
    }
}

TEST_P(CanNodeReplies, AReportBeforeTheReplyReachesTheReportPoll)
{
    Start({"--report-before-reply"});
    const NodeOutcome sent = Ops->SendPwm(-75, To());
    ASSERT_TRUE(sent.Ok()) << sent.Text().toStdString();
    while (Ops->ProcessReport()) {
    }
    EXPECT_EQ(Read(ReadSVer), "V2.1");
    // Kept, not lost: the poll shows it without another arrival.
    QString position;
    ASSERT_TRUE(Ops->ProcessReport(&position));
    EXPECT_EQ(position, "-7.5");
}

TEST_P(CanNodeReplies, RefusalsFailWithTheAbortCodeAndItsMeaning)
{
    QTemporaryDir dir;
    // Save writes here, and cannot: the folder does not exist.
    const QString config = dir.filePath("missing/node.cfg");
    Start({"--refuse-writes", "--config", config});
    const QString outOfRange = QStringLiteral("节点拒绝：0x06090030 数值超出范围");
    const NodeOutcome written = Ops->WriteParam(WriteInterv, 30, To());
    EXPECT_FALSE(written.Ok());
    EXPECT_EQ(written.Status, NodeStatus::Refused);
    EXPECT_EQ(written.Text(), outOfRange);
    const NodeOutcome pwm = Ops->SendPwm(100, To());
    EXPECT_FALSE(pwm.Ok());
    EXPECT_EQ(pwm.Text(), outOfRange);
    const NodeResult<QString> zero = Ops->CalibrateZero(To());
    EXPECT_FALSE(zero.Value);
    EXPECT_EQ(zero.Text(), outOfRange);
    // Reads still work, and show that nothing changed.
    const NodeResult<ParamReading> interval = Ops->ReadParam(ReadInterv, To());
    ASSERT_TRUE(interval.Value);
    EXPECT_EQ(interval.Value->Text, "50");
    EXPECT_TRUE(interval.Text().isEmpty());
    Stop();

    Start({"--config", config});
    const NodeOutcome saved = Ops->SaveConfig(To());
    EXPECT_FALSE(saved.Ok());
    EXPECT_EQ(saved.Text(), QStringLiteral("节点拒绝：0x08000020 无法存储"));
    struct Case {
        const char* typed;
        const char* text;
    } manual[] = {
        {"4000200000000000", "节点拒绝：0x06020000 对象不存在"},
        {"2B02600000000000", "节点拒绝：0x06010002 对象只读"},
        {"E00B100000000000", "节点拒绝：0x05040001 命令无效"},
    };
    for (const Case& c : manual) {
        ASSERT_TRUE(Ops->SendManualCommand(c.typed, To()).Ok()) << c.typed;
        const NodeResult<CanMessage> reply = Ops->ReadManualReply(To());
        EXPECT_FALSE(reply.Ok()) << c.typed;
        EXPECT_EQ(reply.Text(), QString::fromUtf8(c.text)) << c.typed;
        // The refusal itself is the response shown.
        ASSERT_TRUE(reply.Value) << c.typed;
        EXPECT_EQ(reply.Value->Data[0], 0x80) << c.typed;
        EXPECT_EQ(reply.Value->Id, 0x581u) << c.typed;
    }
}

TEST_P(CanNodeReplies, AnIdentifierTooWideSaysWhyOnTheCanDevice)
{
    if (GetParam().Card)
        GTEST_SKIP() << "the card's identifier word drops the bits above 28";
    Start({});
    S.IsExt = true;
    const NodeResult<ParamReading> wide = Ops->ReadParam(ReadSVer, To(0x20));
    EXPECT_FALSE(wide.Value);
    EXPECT_EQ(wide.Status, NodeStatus::SendFailed);
    EXPECT_EQ(wide.Text(),
              QStringLiteral("命令发送失败：CAN 标识符 20000601 超出 29 位"));
    // Priority 1F still fits, and the node answers in kind.
    const NodeResult<ParamReading> fits = Ops->ReadParam(ReadSVer, To(0x1F));
    const std::optional<ParamReading>& r = fits.Value;
    ASSERT_TRUE(r) << fits.Text().toStdString();
    EXPECT_EQ(r->Text, "V2.1");
    S.IsExt = false;
    const NodeOutcome manual = Ops->SendManualCommand("7FF5 01", To());
    EXPECT_FALSE(manual.Ok());
    EXPECT_EQ(manual.Text(),
              QStringLiteral("命令发送失败：CAN 标识符 7FF5 超出 11 位（未选扩展帧）"));
}

const CanPath Paths[] = {{"Can", false}, {"CanCard", true}};

INSTANTIATE_TEST_SUITE_P(Paths, CanNodeReplies, testing::ValuesIn(Paths),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
