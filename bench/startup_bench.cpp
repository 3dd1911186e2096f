// Start-up until the main window has painted: VeldrinE --simulate beside a Qt Widgets
// hello-world built here (startup_hello) and beside the main window's form alone with the
// windows' font and style (startup_form), all under the offscreen platform, started in turn
// so load on the machine falls on all alike. Each program prints "painted" and ends once its
// window painted (VELDRINE_EXIT_AFTER_PAINT); the time is from the start of the process to
// that line.
//
//   startup_bench [--runs N] [--before PATH]
//
// --before: another build of VeldrinE (an earlier version), timed in the same turns.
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
    QString before;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--runs" && i + 1 < a.size()) {
            runs = std::max(1, a[++i].toInt());
        } else if (a[i] == "--before" && i + 1 < a.size()) {
            before = a[++i];
        } else {
            std::fprintf(stderr, "usage: startup_bench [--runs N] [--before PATH]\n");
            return 2;
        }
    }
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir temp;
    const QStringList veldrinArgs{QStringLiteral("--simulate"), QStringLiteral("--ini"),
                                  temp.filePath(QStringLiteral("VeldrinE.INI"))};
    // One of each first, so neither pays for a cold page cache.
    TimeToPaint(dir + "/startup_hello", {});
    TimeToPaint(dir + "/startup_form", {});
    TimeToPaint(dir + "/VeldrinE", veldrinArgs);
    if (!before.isEmpty())
        TimeToPaint(before, veldrinArgs);
    std::vector<double> hello;
    std::vector<double> form;
    std::vector<double> veldrin;
    std::vector<double> earlier;
    for (int i = 0; i < runs; ++i) {
        hello.push_back(TimeToPaint(dir + "/startup_hello", {}));
        form.push_back(TimeToPaint(dir + "/startup_form", {}));
        veldrin.push_back(TimeToPaint(dir + "/VeldrinE", veldrinArgs));
        if (!before.isEmpty())
            earlier.push_back(TimeToPaint(before, veldrinArgs));
    }
    const Stats h = Summary(hello);
    const Stats m = Summary(form);
    const Stats v = Summary(veldrin);
    const Stats e = Summary(earlier);
    std::printf("\nStart until the window painted, %d runs each, offscreen\n\n", runs);
    std::printf("  %-34s %10s %10s\n", "", "median ms", "min ms");
    std::printf("  %-34s %10.1f %10.1f\n", "Qt Widgets hello-world", h.Median, h.Min);
    std::printf("  %-34s %10.1f %10.1f\n", "the main window's form alone", m.Median, m.Min);
    if (h.Median > 0 && m.Median > 0)
        std::printf("  %-34s %10.2f %10.2f\n", "ratio", m.Median / h.Median, m.Min / h.Min);
    std::printf("  %-34s %10.1f %10.1f\n", "VeldrinE --simulate", v.Median, v.Min);
    if (h.Median > 0 && v.Median > 0)
        std::printf("  %-34s %10.2f %10.2f\n", "ratio", v.Median / h.Median, v.Min / h.Min);
    if (e.Median > 0 && h.Median > 0) {
        std::printf("  %-34s %10.1f %10.1f\n", "earlier build (--before)", e.Median, e.Min);
        std::printf("  %-34s %10.2f %10.2f\n", "ratio", e.Median / h.Median, e.Min / h.Min);
    }
    std::printf("\n");
    return h.Median > 0 && v.Median > 0 ? 0 : 1;
}
