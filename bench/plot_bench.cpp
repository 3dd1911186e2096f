// Figures for the position plot: cost of one sample append, and of one redraw (decimated view,
// series replace, and the chart's paint) with a full minute of 1 kHz reports in the buffer.
#include "app/TPlotForm.h"
#include "node/TPlotBuffer.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

int Wave(qint64 t)
{
    return int(t % 1000) - 500;
}

void FeedCycle(TPlotForm& f, qint64 fromMs, qint64 toMs)
{
    for (qint64 t = fromMs; t < toMs; ++t) {
        if (t % 500 == 0)
            f.AddSetpoint(t, (t / 500) % 2 ? -600 : 600);
        f.AddPosition(t, Wave(t));
    }
}

// CPU time of this thread in ns: on a busy build machine wall time mostly measures the others.
qint64 CpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Mean CPU time of `fn` over `rounds` calls, in microseconds.
template <class Fn>
double MeanUs(int rounds, Fn fn)
{
    fn(); // warm caches and lazily built chart items
    const qint64 start = CpuNs();
    for (int i = 0; i < rounds; ++i)
        fn();
    return (CpuNs() - start) / 1000.0 / rounds;
}

// Lets the window get exposed and laid out; the bench has no Qt Test.
void Settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Appends: mean over ten minutes of reports (the ring filling, its pages touched for the
    // first time), then in steady state with the ring wrapping. The slowest single call is wall
    // time and so includes any preemption.
    {
        TPlotForm form;
        QElapsedTimer clock;
        qint64 worstNs = 0;
        clock.start();
        const qint64 n = TPlotBuffer::DefaultCapacity;
        qint64 cpu = CpuNs();
        for (qint64 t = 0; t < n; ++t) {
            const qint64 before = clock.nsecsElapsed();
            form.AddPosition(t, Wave(t));
            worstNs = std::max(worstNs, clock.nsecsElapsed() - before);
        }
        const double fillNs = double(CpuNs() - cpu) / n;
        const qint64 m = 20'000'000;
        cpu = CpuNs();
        for (qint64 t = n; t < n + m; ++t)
            form.AddPosition(t, Wave(t));
        const double steadyNs = double(CpuNs() - cpu) / m;
        std::printf("AddPosition: %.1f ns while filling %lld samples (timed per call; slowest %.1f us), "
                    "%.1f ns when full\n",
                    fillNs, (long long)n, worstNs / 1000.0, steadyNs);
    }

    // Redraws with 60 s at 1 kHz (plus a set-point every 500 ms), window 900x520.
    TPlotForm form;
    form.resize(900, 520);
    form.show();
    FeedCycle(form, 0, 60000);
    Settle(300);
    std::printf("Redraw with 60 s of 1 kHz data, plot %d px wide:\n", int(form.ChartView->width()));
    for (const char* window : {"10 s", "60 s", "全部"}) {
        form.WindowSel->setCurrentText(QString::fromUtf8(window));
        const double redrawUs = MeanUs(200, [&] { form.Redraw(); });
        const double paintUs = MeanUs(50, [&] {
            form.Redraw();
            form.ChartView->viewport()->repaint();
        });
        std::printf("  %-6s view+replace %7.1f us, with paint %7.1f us, %lld + %lld points drawn\n",
                    window, redrawUs, paintUs, (long long)form.PosSeries->count(),
                    (long long)form.SetSeries->count());
    }

    // The same with a full ten minutes in the buffer, for the "all" window.
    FeedCycle(form, 60000, 600000);
    form.WindowSel->setCurrentText(QStringLiteral("全部"));
    const double fullUs = MeanUs(50, [&] { form.Redraw(); });
    std::printf("  全部 with 10 min (600000 samples): view+replace %.1f us\n", fullUs);
    QElapsedTimer csvClock;
    csvClock.start();
    const qsizetype csvBytes = form.Buffer().Csv().size();
    std::printf("  CSV export of the 10 min: %.0f ms, %.1f MB\n", csvClock.nsecsElapsed() / 1e6,
                csvBytes / 1e6);
    // The window formats a copy on another thread; only the copy holds up the window.
    csvClock.restart();
    const TPlotBuffer copy = form.Buffer().Snapshot();
    std::printf("  copy of the 10 min for the export: %.1f ms\n", csvClock.nsecsElapsed() / 1e6);

    // What one second of 1 kHz reports costs the GUI thread: 1000 appends and ~33 redraws.
    form.WindowSel->setCurrentText(QStringLiteral("10 s"));
    qint64 t = 600000;
    const qint64 cpu = CpuNs();
    for (int second = 0; second < 5; ++second) {
        for (int tick = 0; tick < 33; ++tick) {
            FeedCycle(form, t, t + 30);
            t += 30;
            form.Redraw();
            form.ChartView->viewport()->repaint();
        }
    }
    std::printf("One second of 1 kHz reports with 33 redraws (10 s window, painted): %.1f ms of GUI time\n",
                (CpuNs() - cpu) / 1e6 / 5);
    return 0;
}
