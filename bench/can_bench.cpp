// Request/reply round trips of the CAN link over virtualcan against a raw peer that answers
// every request at once: wall time per exchange (median, p99) and the CPU it costs, to show
// that the waits sleep instead of spinning; and the same read through the node operations and
// their route, to show what those add.
#include "link/TCanLink.h"
#include "link/TCanRoute.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "settings/CommSettings.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const QString Interface = QStringLiteral("tcp://127.0.0.1:43917/can0");

double CpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Answers 0x600 + node with 0x580 + node on a thread of its own.
class Responder : public QObject {
public:
    QCanBusDevice* Dev = nullptr;
    bool Start()
    {
        Dev = QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), Interface);
        if (!Dev || !Dev->connectDevice())
            return false;
        if (Dev->state() == QCanBusDevice::ConnectingState) {
            QEventLoop loop;
            QObject::connect(Dev, &QCanBusDevice::stateChanged, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QObject::connect(Dev, &QCanBusDevice::framesReceived, this, [this] {
            for (const QCanBusFrame& f : Dev->readAllFrames()) {
                if ((f.frameId() & 0x780) != 0x600)
                    continue;
                QByteArray reply = f.payload();
                reply[0] = '\x4B';
                Dev->writeFrame(QCanBusFrame(f.frameId() - 0x80, reply));
            }
        });
        return Dev->state() == QCanBusDevice::ConnectedState;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;

    QThread peerThread;
    peerThread.start();
    Responder responder;
    responder.moveToThread(&peerThread);
    bool peerUp = false;
    QMetaObject::invokeMethod(&responder, [&] { peerUp = responder.Start(); },
                              Qt::BlockingQueuedConnection);
    if (!peerUp) {
        std::fprintf(stderr, "virtualcan peer did not start\n");
        return 1;
    }

    CommSettings settings;
    settings.IsCAN = true;
    settings.CanPlugin = QStringLiteral("virtualcan");
    settings.CanInterface = Interface;
    TSerialMod serial(settings);
    TCanLink link(settings, serial);
    if (!link.OpenCanDevice(5)) {
        std::fprintf(stderr, "CAN link did not open\n");
        return 1;
    }

    uint8_t req[8] = {0x40, 0x0B, 0x10, 0, 0, 0, 0, 0};
    uint8_t reply[8];
    // Warm up until the hub routes both ways.
    for (int i = 0; i < 50; ++i)
        if (link.GuardedSendCanToNode(0, 5, req, 8) && link.ReadCanReply(5, req, reply))
            break;

    std::vector<double> us;
    us.reserve(exchanges);
    int failed = 0;
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thr0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < exchanges; ++i) {
        req[1] = static_cast<uint8_t>(i);
        QElapsedTimer t;
        t.start();
        const bool ok = link.GuardedSendCanToNode(0, 5, req, 8) && link.ReadCanReply(5, req, reply);
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
        if (!ok || reply[1] != req[1])
            ++failed;
    }
    const double wallS = double(wall.nsecsElapsed()) * 1e-9;
    const double cpuS = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double thrS = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thr0;

    TCanRoute route(link);
    TNodeOps ops(settings, route, QLocale::c());
    std::vector<double> opsUs;
    opsUs.reserve(exchanges);
    for (int i = 0; i < exchanges; ++i) {
        QElapsedTimer t;
        t.start();
        const bool ok = ops.ReadRow(ReadSVer, {5, 0}).Ok();
        opsUs.push_back(double(t.nsecsElapsed()) / 1000.0);
        failed += ok ? 0 : 1;
    }
    link.CloseCanDevice();

    std::sort(us.begin(), us.end());
    std::sort(opsUs.begin(), opsUs.end());
    const auto at = [](const std::vector<double>& v, double p) {
        return v[std::min(v.size() - 1, size_t(p * v.size()))];
    };
    const auto pct = [&](double p) { return at(us, p); };
    std::printf("CAN request/reply over virtualcan, %d exchanges (%d failed)\n", exchanges, failed);
    std::printf("  round trip: median %.0f us, p99 %.0f us, max %.0f us\n", pct(0.5), pct(0.99),
                us.back());
    std::printf("  per exchange: wall %.0f us, CPU of the waiting thread %.0f us, "
                "CPU of the whole process (link, hub, peer) %.0f us\n",
                wallS * 1e6 / exchanges, thrS * 1e6 / exchanges, cpuS * 1e6 / exchanges);
    std::printf("  through the node operations (TNodeOps::ReadRow): median %.0f us, p99 %.0f us\n",
                at(opsUs, 0.5), at(opsUs, 0.99));

    QMetaObject::invokeMethod(&responder, [&] { delete responder.Dev; }, Qt::BlockingQueuedConnection);
    peerThread.quit();
    peerThread.wait();
    return failed == 0 ? 0 : 1;
}
