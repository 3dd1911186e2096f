#include "link/NodeFrame.h"
#include "link/Vpcomm.h"
#include "sim/SimBytePort.h"
#include "sim/SimCanDevice.h"
#include "sim/SimNode.h"
#include "sim/SimSerialTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
QByteArray NodeFrame(uint8_t node, std::initializer_list<uint8_t> cmd)
{
    uint8_t c[5] = {};
    std::copy(cmd.begin(), cmd.end(), c);
    uint8_t f[NodeFrameSize];
    BuildNodeFrame(node, c, f);
    return QByteArray(reinterpret_cast<const char*>(f), NodeFrameSize);
}

QByteArray Card(uint8_t channel, const QByteArray& payload)
{
    uint8_t out[64];
    const int n = WrapCardFrame(channel, reinterpret_cast<const uint8_t*>(payload.constData()),
                                static_cast<int>(payload.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), n);
}

QByteArray CanPayload(uint32_t id, const QByteArray& data)
{
    uint8_t out[12];
    const int n = PackCardCanFrame(false, id, reinterpret_cast<const uint8_t*>(data.constData()),
                                   static_cast<int>(data.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), n);
}

const QByteArray VersionRead = NodeFrame(0x01, {0x1A});
const QByteArray VersionReply = NodeFrame(0x01, {0x5A, 'V', '2', '.', '1'});

// Reads from a byte port until `want` bytes are in or the generous time-out passes.
QByteArray Collect(SimBytePort& port, int want, int timeoutMs = 3000)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < want && t.elapsed() < timeoutMs) {
        if (port.BytesWaiting() == 0)
            port.WaitForBytes(timeoutMs - static_cast<int>(t.elapsed()));
        uint8_t buf[256];
        const int64_t n = port.Read(buf, sizeof buf);
        if (n > 0)
            got.append(reinterpret_cast<const char*>(buf), n);
    }
    return got;
}

TEST(SimBytePort, ReplyIsReadableAsSoonAsTheWriteReturns)
{
    SimBytePort port(std::make_shared<SimNode>(), false);
    QString why;
    ASSERT_TRUE(port.Open("sim", 115200, &why));
    // The request may come in pieces, like any serial stream.
    EXPECT_EQ(port.Write(reinterpret_cast<const uint8_t*>(VersionRead.constData()), 4), 4);
    EXPECT_EQ(port.BytesWaiting(), 0);
    port.Write(reinterpret_cast<const uint8_t*>(VersionRead.constData()) + 4, 6);
    EXPECT_EQ(port.BytesWaiting(), NodeFrameSize);
    uint8_t buf[32];
    EXPECT_EQ(port.Read(buf, sizeof buf), NodeFrameSize);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf), NodeFrameSize), VersionReply);
    port.Close();
    EXPECT_EQ(port.Write(buf, 1), -1);
}

TEST(SimBytePort, FaultOptionsShapeTheReply)
{
    QByteArray badSum = VersionReply;
    badSum[8] = static_cast<char>(badSum[8] + 1);
    struct Case {
        const char* Name;
        SimFaults Faults;
        QByteArray Expected; // what arrives in all
        bool AtOnce;         // whole right after the write (else only part or none)
    };
    SimFaults split;
    split.SplitBytes = 3;
    // Two frames leaving together in pieces: a line carries one after the other.
    SimFaults splitPair = split;
    splitPair.StaleReply = true;
    SimFaults noise;
    noise.Noise = true;
    SimFaults bad;
    bad.BadChecksum = true;
    SimFaults other;
    other.OtherNode = 0x26;
    SimFaults late;
    late.DelayMs = 40;
    SimFaults silent;
    silent.Silent = true;
    const Case cases[] = {
        {"split", split, VersionReply, false},
        {"split, stale reply first", splitPair, NodeFrame(0x01, {0x59}) + VersionReply, false},
        {"noise", noise, QByteArray("\x00\x55\xAA\x13", 4) + VersionReply, true},
        {"bad checksum", bad, badSum, true},
        {"other node", other, NodeFrame(0x26, {0x5A, 'V', '2', '.', '1'}), true},
        {"late", late, VersionReply, false},
        {"silent", silent, QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SimBytePort port(std::make_shared<SimNode>(), false, c.Faults);
        ASSERT_TRUE(port.Open("sim", 9600, nullptr));
        port.Write(reinterpret_cast<const uint8_t*>(VersionRead.constData()), NodeFrameSize);
        const int64_t waiting = port.BytesWaiting();
        if (c.AtOnce) {
            EXPECT_EQ(waiting, c.Expected.size());
        } else if (!c.Expected.isEmpty()) {
            EXPECT_LT(waiting, c.Expected.size());
        }
        const QByteArray got = Collect(port, std::max<int>(1, static_cast<int>(c.Expected.size())),
                                       c.Expected.isEmpty() ? 300 : 3000);
        EXPECT_EQ(got.toHex(), c.Expected.toHex());
        EXPECT_EQ(port.BytesWaiting(), 0);
    }
}

TEST(SimBytePort, ReportsArriveOverTimeAndNotifyWhileNobodyWaits)
{
    auto node = std::make_shared<SimNode>();
    node->SetSetPoint(-1000, 0);
    SimFaults fast;
    fast.IntervalMs = 10;
    SimBytePort port(node, false, fast);
    int notified = 0;
    port.OnBytesArrived = [&] { ++notified; };
    ASSERT_TRUE(port.Open("sim", 115200, nullptr));
    const QByteArray start = NodeFrame(0x01, {0x01});
    port.Write(reinterpret_cast<const uint8_t*>(start.constData()), start.size());
    EXPECT_EQ(port.BytesWaiting(), 0) << "start is not answered";
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified >= 2; }, 5000));
    const QByteArray got = Collect(port, 20);
    ASSERT_GE(got.size(), 20);
    EXPECT_EQ(got.left(10).toHex(), NodeFrame(0x01, {0x40, 0x18, 0xFC}).toHex());
    EXPECT_EQ(got.mid(10, 10).toHex(), NodeFrame(0x01, {0x40, 0x18, 0xFC}).toHex());
}

TEST(SimBytePort, CardModeEchoesConfigurationAndCarriesBothBuses)
{
    SimBytePort port(std::make_shared<SimNode>(), true);
    ASSERT_TRUE(port.Open("sim", 115200, nullptr));
    uint8_t cfg[6];
    BuildCardConfig(CardChannelCan, 250000, cfg);
    const QByteArray config = Card(CardChannelConfig, QByteArray(reinterpret_cast<char*>(cfg), 6));
    const QByteArray rs = Card(CardChannelRs485, VersionRead);
    const QByteArray can = Card(CardChannelCan, CanPayload(0x601, QByteArray("\x40\x0B\x10\0\0\0\0\0", 8)));
    // All three at once, with a stray byte in front: each is handled in order.
    const QByteArray all = QByteArray("\x33", 1) + config + rs + can;
    port.Write(reinterpret_cast<const uint8_t*>(all.constData()), all.size());
    const QByteArray expected = config + Card(CardChannelRs485, VersionReply)
                                + Card(CardChannelCan, CanPayload(0x581, QByteArray("\x43\x0B\x10\0V2.1", 8)));
    EXPECT_EQ(Collect(port, static_cast<int>(expected.size())).toHex(), expected.toHex());
}

TEST(SimCanDevice, TransmitWakesAReceiveWaitingInAnotherThread)
{
    SimCanDevice dev(std::make_shared<SimNode>());
    ASSERT_EQ(dev.Open(), 1);
    ASSERT_EQ(dev.Init(CanDeviceInit{}), 1);
    ASSERT_EQ(dev.Start(), 1);

    CanDeviceFrame got[4];
    int n = 0;
    std::thread rx([&] { n = dev.Receive(got, 4, 20000); });
    CanDeviceFrame req{};
    req.Id = 0x601;
    req.DataLen = 8;
    const uint8_t read[8] = {0x40, 0x02, 0x60, 0, 0, 0, 0, 0};
    std::memcpy(req.Data, read, 8);
    EXPECT_EQ(dev.Transmit(&req, 1), 1);
    rx.join();
    ASSERT_EQ(n, 1);
    EXPECT_EQ(got[0].Id, 0x581u);
    EXPECT_EQ(got[0].DataLen, 8);
    EXPECT_EQ(got[0].Data[0], 0x4B);

    // Reports come from 0x180 + node as time passes.
    CanDeviceFrame start{};
    start.Id = 0x001;
    start.DataLen = 2;
    start.Data[0] = 0x01;
    dev.Transmit(&start, 1);
    ASSERT_EQ(dev.Receive(got, 4, 5000), 1);
    EXPECT_EQ(got[0].Id, 0x181u);
    EXPECT_EQ(got[0].DataLen, 4);

    // Close ends a pending wait.
    start.Data[0] = 0x02;
    dev.Transmit(&start, 1);
    dev.Clear();
    int closed = 99;
    std::thread waiter([&] { closed = dev.Receive(got, 4, 60000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it start waiting
    dev.Close();
    waiter.join();
    EXPECT_LE(closed, 0);
    EXPECT_EQ(dev.Receive(got, 4, 10), -1);
}

// Raw peer on the slave side of the transport's pseudo-terminal; spins the event loop.
class RawPeer {
public:
    explicit RawPeer(const QString& path)
    {
        Fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (Fd >= 0) {
            termios tio{};
            tcgetattr(Fd, &tio);
            cfmakeraw(&tio);
            tcsetattr(Fd, TCSANOW, &tio);
        }
    }
    ~RawPeer()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    bool Ok() const { return Fd >= 0; }
    void Write(const QByteArray& b) { ASSERT_EQ(::write(Fd, b.constData(), b.size()), b.size()); }
    QByteArray Read(int want, int timeoutMs = 5000)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (out.size() < want && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char buf[256];
                const ssize_t n = ::read(Fd, buf, sizeof buf);
                if (n > 0)
                    out.append(buf, n);
            }
        }
        return out;
    }

private:
    int Fd = -1;
};

TEST(SimSerialTransport, CardOnAPseudoTerminalEchoesConfigAndAnswersPerChannel)
{
    SimSerialTransport sim(std::make_shared<SimNode>(), true, SimFaults{});
    QString why;
    ASSERT_TRUE(sim.OpenPty(&why)) << why.toStdString();
    RawPeer peer(sim.SlavePath());
    ASSERT_TRUE(peer.Ok());

    uint8_t cfg[6];
    BuildCardConfig(CardChannelRs485, 115200, cfg);
    const QByteArray config = Card(CardChannelConfig, QByteArray(reinterpret_cast<char*>(cfg), 6));
    // Sent in two pieces: the stream is put together before it is handled.
    peer.Write(config.left(5));
    peer.Read(1, 200);
    peer.Write(config.mid(5));
    EXPECT_EQ(peer.Read(config.size()).toHex(), config.toHex());

    peer.Write(Card(CardChannelRs485, VersionRead));
    const QByteArray rsReply = Card(CardChannelRs485, VersionReply);
    EXPECT_EQ(peer.Read(rsReply.size()).toHex(), rsReply.toHex());

    peer.Write(Card(CardChannelCan, CanPayload(0x601, QByteArray("\x40\x00\x30\0\0\0\0\0", 8))));
    const QByteArray canReply = Card(CardChannelCan, CanPayload(0x581, QByteArray("\x4F\x00\x30\0\x01\0\0\0", 8)));
    EXPECT_EQ(peer.Read(canReply.size()).toHex(), canReply.toHex());

    // A frame for a channel the card does not serve gets no answer.
    peer.Write(Card(1, QByteArray("\x01\x02\x03", 3)));
    EXPECT_TRUE(peer.Read(1, 300).isEmpty());
}
} // namespace
