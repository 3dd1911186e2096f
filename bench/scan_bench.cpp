// veldrin-cli scan against veldrin-node, on RS485 over a pseudo-terminal and on CAN over
// virtualcan: the whole process's wall time and the nodes listed, for this build and, with
// --before, another build of veldrin-cli (an earlier version), taken in turn against the same
// node so load on the machine falls on both alike.
//
//   scan_bench [--runs N] [--before PATH] [--quick]
//
// --quick leaves out the CAN sweep over all 14 rates (about a minute for an earlier build).
#include "sim/NodeProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Result of one scan process. A negative Ms marks a run that gave no time, so callers test `Ms >=
// 0` before using it; Found is then empty too.
struct Run {
    double Ms = -1;
    QStringList Found;
};

// Runs one scan to its end and blocks meanwhile. The clock starts before the process does, so
// start-up and exit count towards the time.
Run ScanOnce(const QString& cli, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale keeps the environment the same for every build being timed.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(cli, args);
    // Up to five minutes are allowed. On failure the process is killed and reaped before `p` is
    // destroyed, and the default Run reports -1.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    Run r;
    r.Ms = double(clock.nsecsElapsed()) / 1e6;
    // Read after the time is taken, so parsing costs nothing in the figure. Each non-empty line of
    // standard output counts as one node.
    r.Found = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return r;
}

// One table row. Can picks the transport for both the node and the scan; NodeArgs go to the node,
// ScanArgs follow the `scan` word.
struct Case {
    const char* Name;
    bool Can;
    QStringList NodeArgs;
    QStringList ScanArgs;
};

// Takes its own copy to sort. An even count gives the upper middle value: 10, 20, 30, 40 yields
// 30. With no samples it gives -1.
double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    bool quick = false;
    QString before;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--runs" && i + 1 < a.size()) {
            // Text that is no number converts to 0 and is raised to 1, so each case is measured at
            // least once.
            runs = std::max(1, a[++i].toInt());
        } else if (a[i] == "--before" && i + 1 < a.size()) {
            before = a[++i];
        } else if (a[i] == "--quick") {
            quick = true;
        } else {
            std::fprintf(stderr, "usage: scan_bench [--runs N] [--before PATH] [--quick]\n");
            return 2;
        }
    }
    const QString now = QCoreApplication::applicationDirPath() + "/veldrin-cli";
    QTemporaryDir temp;
    const QString ini = temp.filePath(QStringLiteral("absent.INI"));
    // Derived from the process id so that parallel runs seldom collide: id 12345 gives 41000 +
    // 3345 = 44345, and the range ends at 49999.
    const int port = 41000 + int(QCoreApplication::applicationPid() % 9000);
    const QString bus = QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0").arg(port);

    const QStringList three{"--node", "01,05,7F"};
    std::vector<Case> cases = {
        {"RS485 115200, empty line", false, {"--silent"}, {}},
        {"RS485 115200, nodes 01 05 7F", false, three, {}},
        {"RS485 115200, nodes 01 05 7F, replies 25 ms late", false, three + QStringList{"--delay", "25"}, {}},
        {"CAN 250k, empty bus", true, {"--silent"}, {}},
        {"CAN 250k, nodes 01 05 7F", true, three, {}},
        {"CAN 250k, nodes 01 05 7F, replies 25 ms late", true, three + QStringList{"--delay", "25"}, {}},
    };
    if (!quick)
        cases.push_back({"CAN all 14 rates, nodes 01 05 7F", true, three, {"--all-rates"}});

    std::printf("%-52s %12s %12s %8s  %s\n", "case", "before (ms)", "now (ms)", "ratio",
                "nodes listed (now / before)");
    for (const Case& c : cases) {
        QProcess node;
        QStringList nodeArgs = c.NodeArgs;
        nodeArgs << (c.Can ? QStringList{"--can", bus} : QStringList{"--pty"});
        // For RS485 the returned name is the port the scan opens; for CAN only its being non-empty
        // matters, as the bus address is already known.
        const QString named = NodeProcess::Start(node, nodeArgs, 30000);
        if (named.isEmpty()) {
            std::fprintf(stderr, "scan_bench: veldrin-node did not come up for %s\n", c.Name);
            continue;
        }
        QStringList args{"--ini", ini, "--node", "01"};
        if (c.Can)
            args << "--can" << "--can-device" << bus << "--can-baud" << "250k";
        else
            args << "--rs485" << "--port" << named << "--baud" << "115200";
        args << "scan" << c.ScanArgs;
        // One scan first, so the bus server has heard from a client and no cache is cold.
        ScanOnce(now, args);
        std::vector<double> nowMs;
        std::vector<double> beforeMs;
        Run lastNow;
        Run lastBefore;
        for (int i = 0; i < runs; ++i) {
            if (!before.isEmpty()) {
                lastBefore = ScanOnce(before, args);
                if (lastBefore.Ms >= 0)
                    beforeMs.push_back(lastBefore.Ms);
            }
            lastNow = ScanOnce(now, args);
            if (lastNow.Ms >= 0)
                nowMs.push_back(lastNow.Ms);
        }
        const double b = Median(beforeMs);
        const double n = Median(nowMs);
        // A ratio above 1 means this build is faster: 900 ms before and 300 ms now print 3.0.
        // Without two valid medians it prints 0.0.
        std::printf("%-52s %12.0f %12.0f %8.1f  %lld / %lld\n", c.Name, b, n, b > 0 && n > 0 ? b / n : 0.0,
                    static_cast<long long>(lastNow.Found.size()),
                    static_cast<long long>(lastBefore.Found.size()));
        // Only the last round's lists are compared, and order counts as well as content.
        if (!before.isEmpty() && lastNow.Found != lastBefore.Found)
            std::printf("    differ: now [%s] before [%s]\n", qPrintable(lastNow.Found.join(", ")),
                        qPrintable(lastBefore.Found.join(", ")));
        std::fflush(stdout);
        // The node must be gone before the next case, since every CAN case reuses the same bus
        // address.
        node.terminate();
        node.waitForFinished(10000);
    }
    return 0;
}
