// What veldrin-cli monitor costs beside a plain reader, on the same bus in the same run:
// veldrin-node reports N times a second on a virtual CAN bus; a plain Python reader (the bus's
// TCP socket, one line a frame, each report's position printed) and veldrin-cli monitor both
// print every position for S seconds. Each runs under /usr/bin/time, so its CPU is that of the
// whole process, all threads, user and system.
//
//   monitor_bench [--seconds S] [--rate N] [--cli PATH]
#include "sim/NodeProcess.h"
#include "tests/support/FreeTcpPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// Reads the bus for the given seconds and prints each report's position, as a script a bench
// engineer writes in a minute would; says "ready" on stderr once connected.
const char* const PlainReader = R"(
import socket, sys, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
s = socket.create_connection(('127.0.0.1', port))
s.sendall(b'connect:can0\n')
sys.stderr.write('ready\n'); sys.stderr.flush()
out = sys.stdout
end = time.monotonic() + seconds
rest = b''
s.settimeout(0.2)
while time.monotonic() < end:
    try:
        got = s.recv(65536)
    except socket.timeout:
        continue
    if not got:
        break
    lines = (rest + got).split(b'\n')
    rest = lines.pop()
    for line in lines:
        ident, _, data = line.partition(b'##')
        if len(data) == 8 and int(ident, 16) & 0x780 == 0x380:
            v = int.from_bytes(bytes.fromhex(data.decode()), 'little', signed=True)
            out.write('%.1f\n' % (v / 10))
out.flush()
)";

struct Run {
    QString Name;
    QProcess Proc;
    QString TimeFile;
    int64_t Lines = 0;
    double Wall = 0, User = 0, Sys = 0;
    QString Error;
};

// Starts program under /usr/bin/time, counting the lines it prints.
void Start(Run& r, const QString& timeFile, const QString& program, const QStringList& args)
{
    r.TimeFile = timeFile;
    r.Proc.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&r.Proc, &QProcess::readyReadStandardOutput,
                     [&r] { r.Lines += r.Proc.readAllStandardOutput().count('\n'); });
    r.Proc.start(QStringLiteral("/usr/bin/time"),
                 QStringList{"-f", "%e %U %S", "-o", timeFile, program} + args);
}

void Finish(Run& r, int timeoutMs)
{
    if (!r.Proc.waitForFinished(timeoutMs)) {
        r.Proc.kill();
        r.Proc.waitForFinished(5000);
        r.Error = QStringLiteral("did not end");
    }
    r.Lines += r.Proc.readAllStandardOutput().count('\n');
    if (r.Proc.exitCode() != 0)
        r.Error = QString::fromLocal8Bit(r.Proc.readAllStandardError()).trimmed();
    QFile f(r.TimeFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = f.readAll().trimmed().split('\n').last().split(' ');
        if (parts.size() == 3) {
            r.Wall = parts[0].toDouble();
            r.User = parts[1].toDouble();
            r.Sys = parts[2].toDouble();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 10;
    int rate = 25000;
    QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/veldrin-cli");
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--seconds" && i + 1 < a.size())
            seconds = std::max(1.0, a[++i].toDouble());
        else if (a[i] == "--rate" && i + 1 < a.size())
            rate = std::clamp(a[++i].toInt(), 1, 100000);
        else if (a[i] == "--cli" && i + 1 < a.size())
            cli = a[++i];
        else {
            std::fprintf(stderr, "usage: monitor_bench [--seconds S] [--rate N] [--cli PATH]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    const QString bus = VirtualCanInterface();
    const int port = QUrl(bus).port();
    QProcess node;
    node.setProcessChannelMode(QProcess::SeparateChannels);
    if (NodeProcess::Start(node, {"--can", "virtualcan:" + bus, "--report-rate", QString::number(rate)}).isEmpty()) {
        std::fprintf(stderr, "monitor_bench: veldrin-node did not start\n");
        return 1;
    }
    Run plain;
    plain.Name = QStringLiteral("plain Python reader");
    Start(plain, dir.filePath("plain.time"), QStringLiteral("/usr/bin/python3"),
          {"-c", PlainReader, QString::number(port), QString::number(seconds + 1.0)});
    if (!plain.Proc.waitForStarted(10000)) {
        std::fprintf(stderr, "monitor_bench: /usr/bin/time or /usr/bin/python3 did not start\n");
        return 1;
    }
    QElapsedTimer waiting;
    waiting.start();
    while (!plain.Proc.readAllStandardError().contains("ready") && waiting.elapsed() < 10000)
        plain.Proc.waitForReadyRead(200);

    Run monitor;
    monitor.Name = QStringLiteral("veldrin-cli monitor");
    Start(monitor, dir.filePath("cli.time"), cli,
          {"--ini", dir.filePath("absent.INI"), "--node", "01", "--can", "--can-device",
           "virtualcan:" + bus, "--can-baud", "500k", "monitor", "--seconds", QString::number(seconds)});
    const int limitMs = int(seconds * 1000) + 60000;
    Finish(monitor, limitMs);
    Finish(plain, limitMs);
    node.terminate();
    node.waitForFinished(10000);

    std::printf("\nveldrin-node reporting %d times a second on a virtual CAN bus; both readers on "
                "it at once, %.0f s\n\n", rate, seconds);
    std::printf("  %-22s %10s %10s %10s %10s %12s %10s\n", "", "lines", "wall (s)", "user (s)",
                "sys (s)", "us a line", "% of core");
    for (const Run* r : {&plain, &monitor}) {
        const double cpu = r->User + r->Sys;
        std::printf("  %-22s %10lld %10.2f %10.2f %10.2f %12.2f %10.1f\n", qPrintable(r->Name),
                    static_cast<long long>(r->Lines), r->Wall, r->User, r->Sys,
                    r->Lines ? cpu * 1e6 / double(r->Lines) : 0.0, r->Wall > 0 ? cpu * 100 / r->Wall : 0.0);
        if (!r->Error.isEmpty())
            std::printf("    %s: %s\n", qPrintable(r->Name), qPrintable(r->Error));
    }
    const double plainPerLine = plain.Lines ? (plain.User + plain.Sys) / double(plain.Lines) : 0;
    const double cliPerLine = monitor.Lines ? (monitor.User + monitor.Sys) / double(monitor.Lines) : 0;
    if (plainPerLine > 0)
        std::printf("\n  monitor's CPU a line against the plain reader's: %.2f times\n\n",
                    cliPerLine / plainPerLine);
    return plain.Error.isEmpty() && monitor.Error.isEmpty() ? 0 : 1;
}
