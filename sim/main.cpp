// veldrin-node: the simulated positioner on a serial line, a pseudo-terminal or a CAN bus.
#include "settings/ProgramVersion.h"
#include "sim/SimCanTransport.h"
#include "sim/SimFaults.h"
#include "sim/SimNode.h"
#include "sim/SimSerialTransport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <unistd.h>

namespace {
int SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(SignalPipe[1], &c, 1);
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "veldrin-node: %s\n", qPrintable(text));
    return 2;
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

bool ParseInt(const QString& text, int base, int lo, int hi, int* out)
{
    bool ok = false;
    QString t = text.trimmed();
    if (base == 16 && (t.startsWith("0x") || t.startsWith("0X")))
        t = t.mid(2);
    else if (base == 16 && t.startsWith('$'))
        t = t.mid(1);
    const int v = t.toInt(&ok, base);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("veldrin-node");

    QCommandLineParser p;
    p.setApplicationDescription(
        "The simulated PWM positioner: answers the tool's requests and sends position reports.");
    p.addHelpOption();
    // Only the long form: -v is --verbose here, as in the command line.
    const QCommandLineOption version("version", "Print the program's version.");
    p.addOption(version);
    const QCommandLineOption pty("pty", "Create a pseudo-terminal; its path is the first line printed.");
    const QCommandLineOption link("link", "With --pty: keep a symbolic link at PATH to the pseudo-terminal (an old one is replaced), so a restarted node is found at the same path.", "PATH");
    const QCommandLineOption device("device", "Serve on the serial device PATH.", "PATH");
    const QCommandLineOption baud("baud", "Bit rate of --device (default 115200).", "N", "115200");
    const QCommandLineOption card("card", "Speak the adapter card's framing on the serial line.");
    const QCommandLineOption can("can", "Serve on a CAN bus, e.g. virtualcan:can0.", "PLUGIN:INTERFACE");
    const QCommandLineOption node("node", "Node address in hex (default 01); several, comma-separated, serve one line or bus together.", "HEX[,HEX...]");
    const QCommandLineOption interval("interval", "Report interval in ms (default 50).", "MS");
    const QCommandLineOption rate("rate", "Position speed in tenths of a percent per ms (0: at once).", "TENTHS_PER_MS");
    const QCommandLineOption config("config", "Configuration file: read at start, written by save.", "FILE");
    const QCommandLineOption silent("silent", "Send nothing.");
    const QCommandLineOption split("split", "Send byte streams in pieces of N bytes.", "N");
    const QCommandLineOption noise("noise", "Put stray bytes in front of every frame.");
    const QCommandLineOption badSum("bad-checksum", "Send every frame with a wrong checksum.");
    const QCommandLineOption otherNode("other-node", "Send frames with this node address (hex).", "HEX");
    const QCommandLineOption delay("delay", "Send replies this many ms late.", "MS");
    const QCommandLineOption reportEvery("report-every", "Report every MS ms, whatever the interval setting.", "MS");
    const QCommandLineOption reportRate("report-rate", "Send N reports a second (up to 100000; faster than one a ms if need be), whatever the interval setting.", "N");
    const QCommandLineOption falseStarts("false-starts", "Put a false frame start (with --card a false card header) in front of every frame.");
    const QCommandLineOption reportBeforeReply("report-before-reply", "Send a position report just before every reply.");
    const QCommandLineOption staleReply("stale-reply", "Send a late answer to another request just before every reply.");
    const QCommandLineOption refuseWrites("refuse-writes", "Refuse writes, changing nothing: on RS485 those of bit rate, address, interval and range (the old value is answered); on CAN every write (abort 0x06090030).");
    const QCommandLineOption writeAck("write-ack", "What an RS485 parameter write is answered with: value (the value now in force, the default), zeros, old (the value held before the write), or none (taken without an answer).", "value|zeros|old|none");
    const QCommandLineOption reportStamps("report-stamps", "Reports carry the time they leave (steady clock ms modulo 2000, less 1000) instead of the position.");
    const QCommandLineOption countReports("count-reports", "Print \"reports sent: N\" on stderr at exit.");
    const QCommandLineOption verbose({"v", "verbose"}, "Print every frame on stderr.");
    p.addOptions({pty, link, device, baud, card, can, node, interval, rate, config, silent, split, noise,
                  badSum, otherNode, delay, reportEvery, reportRate, falseStarts, reportBeforeReply, staleReply,
                  refuseWrites, writeAck, reportStamps, countReports, verbose});
    // Served as a network serial server is: raw bytes on a listening TCP port.
    const QCommandLineOption tcp("tcp", "Serve on a TCP port as a network serial server does, one client at a time (0: a free port; the first line printed is HOST:PORT). HOST defaults to 127.0.0.1.", "[HOST:]PORT");
    p.addOption(tcp);
    const QCommandLineOption model("model", "Move as a second-order system: \"unit\" (a good unit) or KEY=VALUE,... of wn (rad/s), zeta, slew (tenths per ms), deadband, noise, hysteresis and linearity (tenths), seed; keys left out keep a good unit's values.", "SPEC");
    const QCommandLineOption unitFault("fault", QStringLiteral("Be a faulty unit (%1), moving as --model says or as a good unit.").arg(QLatin1String(SimMotion::FaultNames)), "KIND");
    const QCommandLineOption reportClock("report-clock", "A faulty report clock: clock=FACTOR (its period is the interval times this), drop=N (every N-th report is not sent), jitter=MS (each report up to this late), silent-after=MS (none this long after reports are switched on), comma-separated.", "SPEC");
    p.addOptions({model, unitFault, reportClock});
    // A bad option is bad usage (status 2), as for the other programs; process() would exit 1.
    if (!p.parse(app.arguments()))
        return Fail(p.errorText());
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    if (p.isSet(version)) {
        std::fputs(qPrintable(VersionText(QStringLiteral("veldrin-node"))), stdout);
        return 0;
    }

    const int links = int(p.isSet(pty)) + int(p.isSet(device)) + int(p.isSet(can)) + int(p.isSet(tcp));
    if (links != 1)
        return Fail("choose exactly one of --pty, --device PATH, --can PLUGIN:INTERFACE, --tcp [HOST:]PORT");
    QString tcpHost = QStringLiteral("127.0.0.1");
    int tcpPort = 0;
    if (p.isSet(tcp)) {
        const QString at = p.value(tcp).trimmed();
        const qsizetype colon = at.lastIndexOf(u':');
        if (colon >= 0)
            tcpHost = at.left(colon).remove(u'[').remove(u']');
        if (tcpHost.isEmpty() || !ParseInt(at.mid(colon + 1), 10, 0, 65535, &tcpPort))
            return Fail("--tcp takes [HOST:]PORT, the port 0 to 65535");
    }
    if (p.isSet(link) && !p.isSet(pty))
        return Fail("--link works with --pty");
    if (p.isSet(card) && p.isSet(can))
        return Fail("--card works on a serial line, not with --can");

    auto sim = std::make_shared<SimNode>();
    SimFaults faults;
    int v = 0;
    if (p.isSet(config)) {
        sim->SetConfigFile(p.value(config));
        QString why;
        if (!sim->LoadConfig(&why))
            return Fail(QStringLiteral("cannot read %1: %2").arg(p.value(config), why));
    }
    // Options given on the command line win over the configuration file.
    SimNode::Config cfg = sim->Configuration();
    std::vector<uint8_t> addresses;
    if (p.isSet(node)) {
        for (const QString& one : p.value(node).split(u',')) {
            if (!ParseInt(one, 16, 1, 255, &v))
                return Fail("--node takes hex addresses 01 to FF, comma-separated");
            if (std::find(addresses.begin(), addresses.end(), v) != addresses.end())
                return Fail(QStringLiteral("--node names %1 twice").arg(one.trimmed()));
            addresses.push_back(static_cast<uint8_t>(v));
        }
        cfg.Node = addresses.front();
    }
    if (p.isSet(interval)) {
        if (!ParseInt(p.value(interval), 10, 0, 65535, &v))
            return Fail("--interval takes 0 to 65535 ms");
        cfg.IntervalMs = static_cast<uint16_t>(v);
    }
    sim->SetConfiguration(cfg);
    if (p.isSet(rate)) {
        bool ok = false;
        const double r = p.value(rate).toDouble(&ok);
        if (!ok || r < 0)
            return Fail("--rate takes a number of tenths per ms, 0 or more");
        sim->SetRate(r);
    }
    // A unit with a motion model; --rate then sets its slew limit.
    std::optional<SimMotion::Model> unitModel;
    SimMotion::Fault fault = SimMotion::Fault::None;
    if (p.isSet(model)) {
        SimMotion::Model m;
        QString bad;
        if (!SimMotion::Model::Parse(p.value(model), &m, &bad))
            return Fail(QStringLiteral("--model: %1").arg(bad));
        if (p.isSet(rate))
            m.Slew = sim->MotionModel().Slew;
        unitModel = m;
    }
    if (p.isSet(unitFault) && !SimMotion::ParseFault(p.value(unitFault), &fault))
        return Fail(QStringLiteral("--fault takes %1").arg(QLatin1String(SimMotion::FaultNames)));
    SimNode::ReportFaults reportFaults;
    if (p.isSet(reportClock)) {
        QString bad;
        if (!SimNode::ReportFaults::Parse(p.value(reportClock), &reportFaults, &bad))
            return Fail(QStringLiteral("--report-clock: %1").arg(bad));
    }
    auto makeUnit = [&](SimNode& n) {
        if (unitModel)
            n.SetModel(*unitModel);
        n.SetUnitFault(fault);
        n.SetReportFaults(reportFaults);
    };
    makeUnit(*sim);
    int32_t serialBaud = 0;
    if (!ParseInt(p.value(baud), 10, 1, 100000000, &serialBaud))
        return Fail("--baud takes a bit rate");
    faults.Silent = p.isSet(silent);
    faults.Noise = p.isSet(noise);
    faults.BadChecksum = p.isSet(badSum);
    faults.FalseStarts = p.isSet(falseStarts);
    faults.ReportBeforeReply = p.isSet(reportBeforeReply);
    faults.StaleReply = p.isSet(staleReply);
    faults.RefuseWrites = p.isSet(refuseWrites);
    if (p.isSet(writeAck)) {
        const QString ack = p.value(writeAck);
        if (ack == QLatin1String("zeros"))
            faults.WriteAck = SimWriteAck::Zeros;
        else if (ack == QLatin1String("old"))
            faults.WriteAck = SimWriteAck::Old;
        else if (ack == QLatin1String("none"))
            faults.WriteAck = SimWriteAck::None;
        else if (ack != QLatin1String("value"))
            return Fail("--write-ack takes value, zeros, old or none");
    }
    if (p.isSet(split)) {
        if (!ParseInt(p.value(split), 10, 1, 64, &faults.SplitBytes))
            return Fail("--split takes 1 to 64 bytes");
    }
    if (p.isSet(otherNode)) {
        if (!ParseInt(p.value(otherNode), 16, 0, 255, &faults.OtherNode))
            return Fail("--other-node takes a hex address 00 to FF");
    }
    if (p.isSet(delay) && !ParseInt(p.value(delay), 10, 0, 60000, &faults.DelayMs))
        return Fail("--delay takes 0 to 60000 ms");
    if (p.isSet(reportEvery) && !ParseInt(p.value(reportEvery), 10, 1, 65535, &faults.IntervalMs))
        return Fail("--report-every takes 1 to 65535 ms");
    if (p.isSet(reportRate) && !ParseInt(p.value(reportRate), 10, 1, 100000, &faults.ReportRate))
        return Fail("--report-rate takes 1 to 100000 reports a second");
    const bool talk = p.isSet(verbose);
    sim->SetReportStamps(p.isSet(reportStamps));
    // Further nodes start from the same configuration; only the first one saves to the file.
    std::vector<std::shared_ptr<SimNode>> others;
    for (size_t i = 1; i < addresses.size(); ++i) {
        auto other = std::make_shared<SimNode>();
        SimNode::Config c = cfg;
        c.Node = addresses[i];
        other->SetConfiguration(c);
        if (p.isSet(rate))
            other->SetRate(p.value(rate).toDouble());
        makeUnit(*other);
        other->SetReportStamps(p.isSet(reportStamps));
        others.push_back(other);
    }

    // Signals end the loop through a pipe: nothing else is safe inside a handler.
    if (::pipe(SignalPipe) != 0)
        return Fail("cannot create the signal pipe");
    QSocketNotifier sigNote(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&sigNote, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::unique_ptr<SimSerialTransport> serial;
    std::unique_ptr<SimCanTransport> bus;
    std::vector<std::unique_ptr<SimCanTransport>> otherBuses;
    QString why;
    if (p.isSet(can)) {
        // One connection to the bus for each node, as separate devices would have.
        const QString spec = p.value(can);
        const size_t count = others.size() + 1;
        auto connected = std::make_shared<size_t>(0);
        for (size_t i = 0; i < count; ++i) {
            auto t = std::make_unique<SimCanTransport>(i == 0 ? sim : others[i - 1], faults);
            if (talk) {
                t->SetFrameLogger([](bool in, const CanMessage& m) {
                    std::fprintf(stderr, "%s %s%X [%d] %s\n", in ? "<" : ">", m.Extended ? "x" : "",
                                 m.Id, m.Len,
                                 qPrintable(Hex(QByteArray(reinterpret_cast<const char*>(m.Data), m.Len))));
                });
            }
            // The line naming the bus comes once every node is on it.
            QObject::connect(t.get(), &SimCanTransport::Connected, [spec, connected, count] {
                if (++*connected != count)
                    return;
                std::printf("veldrin-node: %s\n", qPrintable(spec));
                std::fflush(stdout);
            });
            QObject::connect(t.get(), &SimCanTransport::Failed, [](const QString& reason) {
                std::fprintf(stderr, "veldrin-node: CAN error: %s\n", qPrintable(reason));
            });
            if (!t->Open(spec, &why))
                return Fail(QStringLiteral("cannot open %1: %2").arg(spec, why));
            if (i == 0)
                bus = std::move(t);
            else
                otherBuses.push_back(std::move(t));
        }
    } else {
        serial = std::make_unique<SimSerialTransport>(sim, p.isSet(card), faults);
        for (const auto& other : others)
            serial->AddNode(other, faults);
        if (talk) {
            serial->SetFrameLogger([](bool in, const QByteArray& f) {
                std::fprintf(stderr, "%s %s\n", in ? "<" : ">", qPrintable(Hex(f)));
            });
        }
        if (talk)
            serial->OnClient = [](const QString& what) {
                std::fprintf(stderr, "veldrin-node: %s\n", qPrintable(what));
            };
        const bool ok = p.isSet(tcp)   ? serial->OpenTcp(tcpHost, uint16_t(tcpPort), &why)
                        : p.isSet(pty) ? serial->OpenPty(&why)
                                       : serial->OpenDevice(p.value(device), serialBaud, &why);
        if (!ok)
            return Fail(QStringLiteral("cannot open the serial line: %1").arg(why));
        if (p.isSet(link)) {
            // Made beside the target name and renamed over it, so the path never dangles
            // half-made for a tool that opens it right now.
            const QByteArray at = QFile::encodeName(p.value(link));
            const QByteArray fresh = at + ".new" + QByteArray::number(::getpid());
            ::unlink(fresh.constData());
            if (::symlink(QFile::encodeName(serial->SlavePath()).constData(), fresh.constData()) != 0
                || ::rename(fresh.constData(), at.constData()) != 0) {
                const int err = errno;
                ::unlink(fresh.constData());
                return Fail(QStringLiteral("cannot make the link %1: %2")
                                .arg(p.value(link), QString::fromLocal8Bit(std::strerror(err))));
            }
        }
        std::printf("veldrin-node: %s\n", qPrintable(serial->SlavePath()));
        std::fflush(stdout);
    }
    if (talk) {
        std::fprintf(stderr, "veldrin-node: node %02X, interval %d ms%s\n", sim->Node(),
                     sim->ReportIntervalMs(), p.isSet(card) ? ", adapter card" : "");
    }
    const int rc = app.exec();
    // A node that ends takes its link along, as an unplugged adapter's device goes, unless a
    // newer node has put its own there.
    if (p.isSet(link) && serial && QFile::symLinkTarget(p.value(link)) == serial->SlavePath())
        QFile::remove(p.value(link));
    serial.reset();
    otherBuses.clear();
    bus.reset();
    if (p.isSet(countReports)) {
        std::fprintf(stderr, "veldrin-node: reports sent: %llu\n",
                     static_cast<unsigned long long>(sim->ReportsSent()));
    }
    return rc;
}
