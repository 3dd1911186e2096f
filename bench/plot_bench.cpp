// Figures for the position plot: cost of one sample append; of one redraw (decimated view, the
// curves handed over, and the chart's paint); the window's thread while reports come at 1 kHz
// with ten minutes in the history; and the CSV export. Beside each: the drawing as it was
// before (the curves as series in the chart, 1.5 px anti-aliased pens) and the CSV written
// through doubles, in the same run.
#include "app/TPlotForm.h"
#include "node/TPlotBuffer.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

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

// Runs the event loop for a while, sleeping when it has nothing to do, as the program's does.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The drawing as it was: both curves as series in the chart, stroked with 1.5 px anti-aliased
// pens, redrawn every 30 ms when samples came; the same decimated view of the same buffer.
class OldPlot {
public:
    explicit OldPlot(const TPlotBuffer& data) : Data(data)
    {
        Pos->setPen(QPen(QColor("#f06a8a"), 1.5));
        Set->setPen(QPen(QColor("#b9bdc4"), 1.5));
        Chart->setTheme(QChart::ChartThemeDark);
        Chart->setAnimationOptions(QChart::NoAnimation);
        Chart->addSeries(Set);
        Chart->addSeries(Pos);
        Chart->addAxis(Time, Qt::AlignBottom);
        Chart->addAxis(Value, Qt::AlignLeft);
        Time->setTickType(QValueAxis::TicksDynamic);
        Time->setTickAnchor(0);
        Time->setTickInterval(1);
        Value->setRange(-100, 100);
        for (QLineSeries* s : {Set, Pos}) {
            s->attachAxis(Time);
            s->attachAxis(Value);
        }
        View.setChart(Chart);
        View.setRenderHint(QPainter::Antialiasing);
        View.resize(900, 480);
        Timer.setInterval(30);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (Data.LastMs() != DrawnMs)
                Redraw(WindowMs);
        });
    }
    void Redraw(qint64 windowMs)
    {
        const int buckets = std::max(100, int(Chart->plotArea().width()));
        const qint64 endMs = DrawnMs = Data.LastMs();
        const qint64 fromMs = std::max<qint64>(0, windowMs > 0 ? endMs - windowMs : Data.FirstMs());
        Pos->replace(Data.View(TPlotBuffer::Series::Position, fromMs, endMs, buckets));
        Set->replace(Data.View(TPlotBuffer::Series::Setpoint, fromMs, endMs, buckets,
                               TPlotBuffer::Shape::Step));
        Time->setRange(fromMs / 1000.0, std::max(endMs, fromMs + 10000) / 1000.0);
    }
    const TPlotBuffer& Data;
    QChart* Chart = new QChart;
    QLineSeries* Pos = new QLineSeries;
    QLineSeries* Set = new QLineSeries;
    QValueAxis* Time = new QValueAxis;
    QValueAxis* Value = new QValueAxis;
    QChartView View;
    QTimer Timer;
    qint64 WindowMs = 10000;
    qint64 DrawnMs = -1;
};

// Reports at 1 kHz as the window's poll hands them over (a batch every 10 ms) for `seconds`
// of wall time, with the plot redrawing on its own timer: the share of the thread's time it
// took, and the longest the event loop was held up between two batches.
void Live(const char* name, TPlotForm& feed, int seconds, qint64& t)
{
    QElapsedTimer wall;
    qint64 worstGapMs = 0;
    qint64 lastTick = 0;
    qint64 base = t;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        worstGapMs = std::max(worstGapMs, now - lastTick);
        lastTick = now;
        // Every report the node sent up to now.
        FeedCycle(feed, t, base + now);
        t = base + now;
    });
    Settle(200);
    wall.start();
    base = t;
    const qint64 cpu = CpuNs();
    poll.start();
    Settle(seconds * 1000);
    poll.stop();
    const double share = double(CpuNs() - cpu) / (wall.nsecsElapsed());
    std::printf("  %-30s %5.1f %% of the thread, longest gap between batches %lld ms\n", name,
                share * 100, (long long)worstGapMs);
}
// The export as it was written: each field through a double.
QByteArray CsvThroughDoubles(const TPlotBuffer& b)
{
    const auto pos = b.View(TPlotBuffer::Series::Position, b.FirstMs(), b.LastMs(),
                            int(b.Count(TPlotBuffer::Series::Position)) + 1);
    QByteArray out("time_s,setpoint_pct,position_pct\n");
    out.reserve(pos.size() * 24 + out.size());
    for (const QPointF& p : pos)
        out += QByteArray::number(p.x(), 'f', 3) + ','
               + QByteArray::number(std::round(p.y() * 10) / 10.0, 'f', 1) + ','
               + QByteArray::number(p.y(), 'f', 1) + '\n';
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int liveSeconds = app.arguments().contains(QStringLiteral("--quick")) ? 3 : 10;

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
    auto* windowSel = form.findChild<QComboBox*>(QStringLiteral("WindowSel"));
    auto* chartView = form.findChild<QChartView*>(QStringLiteral("ChartView"));
    auto* pauseCheck = form.findChild<QCheckBox*>(QStringLiteral("PauseCheck"));
    FeedCycle(form, 0, 60000);
    OldPlot old(form.Buffer());
    old.View.show();
    Settle(300);
    std::printf("Redraw with 60 s of 1 kHz data, plot %d px wide (CPU time; old: the drawing as "
                "it was):\n", int(form.Chart->plotArea().width()));
    for (const auto& [window, ms] : {std::pair("10 s", 10000), std::pair("60 s", 60000),
                                     std::pair("全部", 0)}) {
        windowSel->setCurrentText(QString::fromUtf8(window));
        const double redrawUs = MeanUs(200, [&] { form.Redraw(); });
        const double paintUs = MeanUs(50, [&] {
            form.Redraw();
            chartView->viewport()->repaint();
        });
        const double oldRedrawUs = MeanUs(200, [&] { old.Redraw(ms); });
        const double oldPaintUs = MeanUs(50, [&] {
            old.Redraw(ms);
            old.View.viewport()->repaint();
        });
        std::printf("  %-6s view+hand-over %6.1f us (old %6.1f), with a full paint %6.1f us (old "
                    "%6.1f), %lld + %lld points\n",
                    window, redrawUs, oldRedrawUs, paintUs, oldPaintUs,
                    (long long)form.PosSeries->count(), (long long)form.SetSeries->count());
    }

    // The same with a full ten minutes in the buffer, for the "all" window.
    FeedCycle(form, 60000, 600000);
    windowSel->setCurrentText(QStringLiteral("全部"));
    const double fullUs = MeanUs(50, [&] { form.Redraw(); });
    std::printf("  全部 with 10 min (600000 samples): view+hand-over %.1f us\n", fullUs);

    QElapsedTimer csvClock;
    csvClock.start();
    const qsizetype csvBytes = form.Buffer().Csv().size();
    const double csvMs = csvClock.nsecsElapsed() / 1e6;
    csvClock.restart();
    const qsizetype oldBytes = CsvThroughDoubles(form.Buffer()).size();
    std::printf("  CSV export of the 10 min: %.0f ms, %.1f MB (through doubles as before: %.0f ms, "
                "%.1f MB)\n",
                csvMs, csvBytes / 1e6, csvClock.nsecsElapsed() / 1e6, oldBytes / 1e6);
    // The window formats a copy on another thread; only the copy holds up the window.
    csvClock.restart();
    const TPlotBuffer copy = form.Buffer().Snapshot();
    std::printf("  copy of the 10 min for the export: %.1f ms\n", csvClock.nsecsElapsed() / 1e6);

    // Live, ten minutes in the history: each plot alone on screen.
    std::printf("Live at 1 kHz with 10 min of history, %d s each (redraws every %d ms; old: 30 ms):\n",
                liveSeconds, form.RedrawTimer->interval());
    qint64 t = 600000;
    old.View.hide();
    windowSel->setCurrentText(QStringLiteral("10 s"));
    Live("plot window, 10 s window", form, liveSeconds, t);
    windowSel->setCurrentText(QStringLiteral("全部"));
    Live("plot window, whole run", form, liveSeconds, t);
    windowSel->setCurrentText(QStringLiteral("10 s"));
    pauseCheck->setChecked(true);
    Live("plot window paused (appends)", form, liveSeconds, t);
    pauseCheck->setChecked(false);
    form.hide();
    old.View.show();
    old.Timer.start();
    Live("old drawing, 10 s window", form, liveSeconds, t);
    old.WindowMs = 0;
    Live("old drawing, whole run", form, liveSeconds, t);
    old.WindowMs = 10000;
    old.Timer.stop();

    // What one second of 1 kHz reports costs with 33 forced full redraws, as measured before.
    for (const bool isOld : {false, true}) {
        form.setVisible(!isOld);
        old.View.setVisible(isOld);
        Settle(200);
        const qint64 cpu = CpuNs();
        for (int second = 0; second < 5; ++second) {
            for (int tick = 0; tick < 33; ++tick) {
                FeedCycle(form, t, t + 30);
                t += 30;
                if (isOld) {
                    old.Redraw(10000);
                    old.View.viewport()->repaint();
                } else {
                    form.Redraw();
                    chartView->viewport()->repaint();
                }
            }
        }
        std::printf("One second of 1 kHz reports with 33 forced full redraws (10 s window): %.1f ms "
                    "of GUI time%s\n",
                    (CpuNs() - cpu) / 1e6 / 5, isOld ? " (old drawing)" : "");
    }
    return 0;
}
