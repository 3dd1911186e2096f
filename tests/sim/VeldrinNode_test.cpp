#include "link/NodeFrame.h"
#include "sim/NodeProcess.h"
#include "tests/support/FreeTcpPort.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCoreApplication>
#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Starts veldrin-node and returns what its first line names after "veldrin-node: ".
QString StartNode(QProcess& proc, const QStringList& args)
{
    return NodeProcess::Start(proc, args);
}

void StopNode(QProcess& proc)
{
    proc.terminate(); // SIGTERM: the node ends cleanly
    ASSERT_TRUE(proc.waitForFinished(10000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
}

TEST(VeldrinNode, AnswersOnThePseudoTerminalItNames)
{
    QProcess proc;
    const QString path = StartNode(proc, {"--pty", "--node", "2A"});
    ASSERT_TRUE(path.startsWith("/dev/")) << proc.readAllStandardError().toStdString();

    QSerialPort port(path);
    port.setBaudRate(115200);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    const uint8_t cmd[5] = {0x18, 0, 0, 0, 0};
    uint8_t frame[NodeFrameSize];
    BuildNodeFrame(0x2A, cmd, frame);
    port.write(reinterpret_cast<const char*>(frame), NodeFrameSize);
    QByteArray got;
    while (got.size() < NodeFrameSize && port.waitForReadyRead(10000))
        got += port.readAll();
    const uint8_t value[5] = {0x58, 0x2A, 0, 0, 0};
    BuildNodeFrame(0x2A, value, frame);
    EXPECT_EQ(got.toHex(), QByteArray(reinterpret_cast<const char*>(frame), NodeFrameSize).toHex());
    port.close();
    StopNode(proc);
}

TEST(VeldrinNode, AnswersOnAVirtualCanBus)
{
    const QString iface = VirtualCanInterface();
    QProcess proc;
    const QString named = StartNode(proc, {"--can", "virtualcan:" + iface, "--node", "05"});
    ASSERT_EQ(named, "virtualcan:" + iface) << proc.readAllStandardError().toStdString();

    QString error;
    std::unique_ptr<QCanBusDevice> bus(QCanBus::instance()->createDevice("virtualcan", iface, &error));
    ASSERT_TRUE(bus) << error.toStdString();
    ASSERT_TRUE(bus->connectDevice());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->state() == QCanBusDevice::ConnectedState; }, 10000));

    bus->writeFrame(QCanBusFrame(0x605, QByteArray("\x40\x0B\x10\0\0\0\0\0", 8)));
    QCanBusFrame reply;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        while (bus->framesAvailable() > 0) {
            const QCanBusFrame f = bus->readFrame();
            if (f.frameId() == 0x585)
                reply = f;
        }
        return reply.isValid() && reply.frameId() == 0x585;
    }, 10000));
    EXPECT_EQ(reply.payload().toHex(), QByteArray("\x43\x0B\x10\0V2.1", 8).toHex());
    bus->disconnectDevice();
    StopNode(proc);
}

// As a network serial server in TCP server mode: one client at a time; another one is turned
// away while it is served, and the next one is served once it has gone.
TEST(VeldrinNode, ServesOneTcpClientAtATime)
{
    QProcess proc;
    const QString named = StartNode(proc, {"--tcp", "0", "--node", "2A", "--interval", "0"});
    const qsizetype colon = named.lastIndexOf(':');
    ASSERT_TRUE(named.startsWith("127.0.0.1:") && colon > 0) << proc.readAllStandardError().toStdString();
    const quint16 port = named.mid(colon + 1).toUShort();

    const uint8_t cmd[5] = {0x18, 0, 0, 0, 0};
    uint8_t frame[NodeFrameSize];
    BuildNodeFrame(0x2A, cmd, frame);
    const uint8_t value[5] = {0x58, 0x2A, 0, 0, 0};
    uint8_t reply[NodeFrameSize];
    BuildNodeFrame(0x2A, value, reply);
    const QByteArray expected(reinterpret_cast<const char*>(reply), NodeFrameSize);
    const auto ask = [&](QTcpSocket& s) {
        s.write(reinterpret_cast<const char*>(frame), NodeFrameSize);
        QByteArray got;
        while (got.size() < NodeFrameSize && s.waitForReadyRead(10000))
            got += s.readAll();
        return got;
    };

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(first.waitForConnected(10000)) << first.errorString().toStdString();
    EXPECT_EQ(ask(first).toHex(), expected.toHex());

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    second.waitForConnected(10000);
    EXPECT_TRUE(second.state() == QAbstractSocket::UnconnectedState || second.waitForDisconnected(10000));
    EXPECT_EQ(ask(first).toHex(), expected.toHex()); // still served

    first.disconnectFromHost();
    QTcpSocket third;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        third.abort();
        third.connectToHost(QHostAddress::LocalHost, port);
        if (!third.waitForConnected(2000))
            return false;
        return ask(third) == expected;
    }, 20000));
    third.disconnectFromHost();
    StopNode(proc);
}

TEST(VeldrinNode, BadModelOrFaultIsRefusedWithTheReason)
{
    const std::pair<QStringList, const char*> cases[] = {
        {{"--model", "wn=0"}, "--model: wn takes more than 0"},
        {{"--model", "zeta=9"}, "--model: zeta takes 0.05 to 5"},
        {{"--model", "wn=6,speed=2"}, "--model: unknown key 'speed'"},
        {{"--fault", "sticky"}, "--fault takes stuck|slow|overshoot|version|current"},
    };
    for (const auto& [args, reason] : cases) {
        QProcess proc;
        proc.start(NodeProcess::Program(), QStringList{"--pty"} + args);
        ASSERT_TRUE(proc.waitForFinished(10000));
        EXPECT_EQ(proc.exitCode(), 2) << reason;
        EXPECT_TRUE(proc.readAllStandardError().contains(reason)) << reason;
    }
}
} // namespace
