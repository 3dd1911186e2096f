// Start-up until the main window has painted: VeldrinE --simulate beside a Qt Widgets
// hello-world built here (startup_hello), both under the offscreen platform, started in turn
// so load on the machine falls on both alike. Each program prints "painted" and ends once its
// window painted (VELDRINE_EXIT_AFTER_PAINT); the time is from the start of the process to
// that line.
//
//   startup_bench [--runs N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds until "painted", or -1.
double TimeToPaint(const QString& program, const QStringList& args)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELDRINE_EXIT_AFTER_PAINT"), QStringLiteral("1"));
    proc.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    proc.start(program, args);
    QByteArray out;
    double ms = -1;
    while (proc.waitForReadyRead(20000)) {
        out += proc.readAllStandardOutput();
        if (out.contains("painted")) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (!proc.waitForFinished(20000))
        proc.kill();
    proc.waitForFinished(5000);
    return ms;
}

struct Stats {
    double Median = -1;
    double Min = -1;
};

Stats Summary(std::vector<double> v)
{
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--runs" && i + 1 < a.size()) {
            runs = std::max(1, a[++i].toInt());
        } else {
            std::fprintf(stderr, "usage: startup_bench [--runs N]\n");
            return 2;
        }
    }
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir temp;
    const QStringList veldrinArgs{QStringLiteral("--simulate"), QStringLiteral("--ini"),
                                  temp.filePath(QStringLiteral("VeldrinE.INI"))};
    // One of each first, so neither pays for a cold page cache.
    TimeToPaint(dir + "/startup_hello", {});
    TimeToPaint(dir + "/VeldrinE", veldrinArgs);
    std::vector<double> hello;
    std::vector<double> veldrin;
    for (int i = 0; i < runs; ++i) {
        hello.push_back(TimeToPaint(dir + "/startup_hello", {}));
        veldrin.push_back(TimeToPaint(dir + "/VeldrinE", veldrinArgs));
    }
    const Stats h = Summary(hello);
    const Stats v = Summary(veldrin);
    std::printf("\nStart until the window painted, %d runs each, offscreen\n\n", runs);
    std::printf("  %-34s %10s %10s\n", "", "median ms", "min ms");
    std::printf("  %-34s %10.1f %10.1f\n", "Qt Widgets hello-world", h.Median, h.Min);
    std::printf("  %-34s %10.1f %10.1f\n", "VeldrinE --simulate", v.Median, v.Min);
    if (h.Median > 0 && v.Median > 0)
        std::printf("  %-34s %10.2f %10.2f\n\n", "ratio", v.Median / h.Median, v.Min / h.Min);
    return h.Median > 0 && v.Median > 0 ? 0 : 1;
}
