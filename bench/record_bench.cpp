// Appends a million rows to the communication record and prints the rate and the memory a row
// takes, with and without a table view attached, and how long the record window then takes to
// open over them the first time; then exporting them all, reading the files
// back, and opening one in the record window. Beside the file figures: python-can's own writers
// and readers for the same frames in the same run, with Debian's Python (/usr/bin/python3,
// package python3-can); left out when it is missing.
//
// Each file step also prints its peak memory beyond the record itself (the process's peak
// resident size, reset before the step).
//
//   record_bench [--files] [--rows N] [--no-python]   (--files: only the file figures)
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "app/TRecordSnapshot.h"
#include "app/TTraceModel.h"
#include "link/LogFileSink.h"
#include "link/RecordFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
// --rows N for the file figures (10,000,000 to see that memory stays bounded).
int Rows = 1000000;
// One flush per this many rows: a busy link's worth of frames per 30 ms batch.
constexpr int Batch = 2000;

// CPU time of the whole process (the file threads included) in ms: on a machine busy with
// other work the wall time mostly measures the others.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long RssBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

void Run(const char* name, bool withView)
{
    TRecordModel model;
    QTableView view;
    if (withView) {
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->hide();
        view.setModel(&model);
        view.resize(571, 414);
        view.show();
    }
    const uint8_t frame[10] = {0xFE, 0xCA, 0x25, 0x40, 0x7D, 0x00, 0, 0, 0x0C, 0x0A};
    const long rssBefore = RssBytes();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rows; ++i) {
        model.AddRecord(i & 1, i & 2, 0x580 + (i & 0x7F), false, 8 + (i & 2), frame);
        if ((i + 1) % Batch == 0)
            model.Flush();
    }
    model.Flush();
    const qint64 ns = timer.nsecsElapsed();
    const long rssGrowth = RssBytes() - rssBefore;

    // Formatting a screenful at the bottom, as scrolling there would.
    timer.restart();
    size_t chars = 0;
    for (int r = Rows - 30; r < Rows; ++r)
        for (int c = 0; c < TRecordModel::ColumnCount; ++c)
            chars += model.index(r, c).data().toString().size();
    const qint64 screenNs = timer.nsecsElapsed();

    std::printf("%-14s %9.0f rows/s  row %zu B  stored %.1f B/row  RSS +%.1f B/row  "
                "screenful %.1f us (%zu chars)\n",
                name, Rows / (ns / 1e9), sizeof(TRecordModel::Row),
                double(model.StoredBytes()) / Rows, double(rssGrowth) / Rows, screenNs / 1e3,
                chars);
    if (withView)
        return;
    // The record window is made on first use, over every row taken before it.
    timer.restart();
    TRecForm window(&model);
    window.show();
    auto* rows = window.findChild<QTableView*>(QStringLiteral("RecList"));
    rows->scrollToBottom();
    rows->viewport()->repaint();
    std::printf("               record window made over them and painted at the last rows: %.1f ms\n",
                timer.nsecsElapsed() / 1e6);
    // Each flush of new rows repaints the visible ones, as at line rate every 30 ms.
    constexpr int Repaints = 200;
    timer.restart();
    QImage canvas(rows->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < Repaints; ++i)
        rows->viewport()->render(&canvas);
    std::printf("               a repaint of the visible rows: %.0f us\n",
                timer.nsecsElapsed() / 1e3 / Repaints);
}

const uint8_t ExportBytes[8] = {0x40, 0x0B, 0x10, 0x00, 0x56, 0x32, 0x2E, 0x31};

// Milliseconds of each file step ("write csv", "read log"...), for the ratios at the end.
QMap<QString, double> Ours;

// The peak resident size since the last reset, in bytes; ResetPeak starts a new one.
long PeakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() * 1024;
    return 0;
}

void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double MiB(long bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The record window's export of every row: a snapshot taken on the window's thread, the lines
// made and written from it; the file is kept for the reading figures.
QString Export(const QString& dir, const char* name, RecordFile::Format format)
{
    TRecordModel model;
    model.SetLimit(std::max<int64_t>(Rows, TRecordModel::DefaultLimit));
    for (int i = 0; i < Rows; ++i) {
        model.AddRecord(i & 1, true, 0x581, false, 8, ExportBytes);
        if ((i + 1) % Batch == 0)
            model.Flush();
    }
    model.Flush();
    const QString file = QStringLiteral("%1/ours.%2").arg(dir, QString::fromLatin1(name));
    const long before = RssBytes();
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    const TRecordSnapshot rows = model.Snapshot();
    const qint64 takeNs = timer.nsecsElapsed();
    RecordFile::Counts counts;
    QString error;
    const double cpu = CpuMs();
    int64_t next = 0;
    const bool ok = RecordFile::Save(file, format, [&](RecordFrame& f) {
        if (next == rows.Count())
            return false;
        f = rows.Frame(next++);
        return true;
    }, &counts, &error);
    const double writeMs = (timer.nsecsElapsed() - takeNs) / 1e6;
    const double writeCpu = CpuMs() - cpu;
    Ours[QStringLiteral("write ") + QLatin1String(name)] = writeCpu;
    std::printf("export %-4s %lld rows: taking them %.2f ms, writing %.0f ms (CPU %.0f ms = %.2f us a "
                "row), %.1f MB, peak %.1f MiB beyond the record%s\n",
                name, qlonglong(counts.Written), takeNs / 1e6, writeMs, writeCpu, writeCpu * 1e3 / Rows,
                QFileInfo(file).size() / 1e6, MiB(PeakBytes() - before),
                ok ? "" : qPrintable(QStringLiteral("  failed: ") + error));
    return file;
}

// As 打开… reads a file: streamed into the record's compact rows.
void Import(const char* name, const QString& file)
{
    const long before = RssBytes();
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuMs();
    TRecordSnapshot rows;
    QString error;
    const bool ok = RecordFile::Load(file, [&](RecordFrame&& f) { rows.AppendFrame(f); }, &error);
    const double ms = timer.nsecsElapsed() / 1e6;
    const double cpuMs = CpuMs() - cpu;
    Ours[QStringLiteral("read ") + QLatin1String(name)] = cpuMs;
    const double record = double(rows.Count()) * (sizeof(TRecordModel::Row) + sizeof(TRecordModel::FileStamp));
    std::printf("import %-4s %lld rows: %.0f ms (CPU %.0f ms = %.2f us a row), record %.1f MiB, "
                "peak %.1f MiB beyond it%s\n",
                name, qlonglong(rows.Count()), ms, cpuMs, cpuMs * 1e3 / Rows, record / (1024.0 * 1024.0),
                MiB(PeakBytes() - before) - record / (1024.0 * 1024.0),
                ok ? "" : qPrintable(QStringLiteral("  failed: ") + error));
}

// The live trace over a full record: how long a changed filter holds the window's thread
// (it looks again at the newest rows), with and without a text to find, and a find that does
// not find its text.
void Trace()
{
    TRecordModel model;
    model.SetLimit(TRecordModel::DefaultLimit);
    const uint8_t report[4] = {0xE8, 0x03, 0x00, 0x00};
    for (int i = 0; i < Rows; ++i) {
        model.AddRecord(false, true, 0x181, false, 4, report);
        if ((i + 1) % Batch == 0)
            model.Flush();
    }
    model.Flush();
    QElapsedTimer timer;
    timer.start();
    TTraceModel trace(model);
    const double openMs = timer.nsecsElapsed() / 1e6;
    TraceFilter f;
    f.Sent = false;
    timer.restart();
    trace.SetFilter(f);
    const double kindMs = timer.nsecsElapsed() / 1e6;
    f.Text = QStringLiteral("100.0");
    timer.restart();
    trace.SetFilter(f);
    const double textMs = timer.nsecsElapsed() / 1e6;
    f.Text.clear();
    trace.SetFilter(f);
    int stopped = -1;
    timer.restart();
    trace.Find(QStringLiteral("not there"), 0, true, TTraceModel::FindBudgetMs, &stopped);
    const double findMs = timer.nsecsElapsed() / 1e6;
    std::printf("trace  over %d rows: opened %.0f ms, a kind filter %.0f ms (%lld rows looked at), with a "
                "text %.0f ms (%lld), a find that does not find %.0f ms (stopped at row %d of %d)\n",
                Rows, openMs, kindMs, qlonglong(TTraceModel::RefilterRows), textMs,
                qlonglong(TTraceModel::TextRefilterRows), findMs, stopped, trace.rowCount());
}

// Continuous logging (记录到文件): each frame one line written through to the file at once.
void Logging(const QString& dir, const char* name)
{
    constexpr int Frames = 200000;
    LogFileSink sink;
    QString error;
    if (!sink.Open(QStringLiteral("%1/logged.%2").arg(dir, QString::fromLatin1(name)), &error)) {
        std::printf("logging %s failed: %s\n", name, qPrintable(error));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuMs();
    for (int i = 0; i < Frames; ++i)
        sink.ShowExchange(i & 1, true, 0x581, false, 8, ExportBytes, std::chrono::steady_clock::now());
    const double cpuMs = CpuMs() - cpu;
    std::printf("log    %-4s %d frames as they come: %.2f us a frame (CPU %.2f us), one write each\n",
                name, Frames, timer.nsecsElapsed() / 1e3 / Frames, cpuMs * 1e3 / Frames);
}

// As 打开… does: the file read, a read-only record window made and shown at its last rows.
void Open(const char* name, const QString& file)
{
    TRecForm owner;
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuMs();
    TRecForm* view = nullptr;
    QEventLoop loop;
    owner.OpenFile(file, [&](TRecForm* opened) {
        view = opened;
        loop.quit();
    });
    loop.exec();
    if (!view) {
        std::printf("open %s failed\n", name);
        return;
    }
    view->show();
    auto* rows = view->findChild<QTableView*>(QStringLiteral("RecList"));
    rows->scrollToBottom();
    rows->viewport()->repaint();
    const qint64 ns = timer.nsecsElapsed();
    std::printf("open   %-4s %d rows in the record window: %.0f ms to the first paint (CPU %.0f ms)\n",
                name, view->Model()->rowCount(), ns / 1e6, CpuMs() - cpu);
    timer.restart();
    delete view;
    std::printf("       closing it: %.0f ms\n", timer.nsecsElapsed() / 1e6);
}

// python-can writing and reading the same frames: prints its lines and the ratios to ours.
void PythonCan(const QString& dir)
{
    const char* script = R"py(
import sys, time
try:
    import can
except ImportError:
    print("python-can missing")
    sys.exit(0)
n, d = int(sys.argv[1]), sys.argv[2]
data = bytes([0x40, 0x0B, 0x10, 0x00, 0x56, 0x32, 0x2E, 0x31])
msgs = [can.Message(timestamp=1702650000.0 + i * 1e-3, arbitration_id=0x581, is_extended_id=False,
                    is_rx=bool(i & 1), channel="can0", data=data) for i in range(n)]
for name, writer, reader in (("csv", can.CSVWriter, can.CSVReader),
                             ("log", can.CanutilsLogWriter, can.CanutilsLogReader)):
    path = "%s/python-can.%s" % (d, name)
    t, c = time.perf_counter(), time.process_time()
    w = writer(path)
    for m in msgs:
        w.on_message_received(m)
    w.stop()
    wt, wc = time.perf_counter() - t, time.process_time() - c
    t, c = time.perf_counter(), time.process_time()
    k = sum(1 for _ in reader(path))
    rt, rc = time.perf_counter() - t, time.process_time() - c
    print("python-can %s %s: writing %.0f ms (CPU %.0f ms = %.2f us a row), "
          "reading %.0f ms (CPU %.0f ms = %.2f us a row), %d rows"
          % (can.__version__, name, wt * 1e3, wc * 1e3, wc * 1e6 / n, rt * 1e3, rc * 1e3,
             rc * 1e6 / n, k))
    print("figure write %s %f" % (name, wc * 1e3))
    print("figure read %s %f" % (name, rc * 1e3))
)py";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(Rows), dir});
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::printf("python-can did not run: %s\n", python.readAllStandardError().constData());
        return;
    }
    QMap<QString, double> theirs;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 4 && f[0] == "figure")
            theirs[QString::fromLatin1(f[1] + ' ' + f[2])] = f[3].toDouble();
        else if (!line.isEmpty())
            std::printf("%s\n", line.constData());
    }
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
        if (Ours.value(it.key()) > 0)
            std::printf("python-can / ours (CPU), %s: %.1f times\n", qPrintable(it.key()),
                        it.value() / Ours.value(it.key()));
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const bool filesOnly = app.arguments().contains(QStringLiteral("--files"));
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--rows"));
        at >= 0 && at + 1 < app.arguments().size())
        Rows = std::max(1, app.arguments()[at + 1].toInt());
    if (!filesOnly) {
        Run("model", false);
        Run("model+view", true);
    }
    if (!filesOnly)
        Trace();
    QTemporaryDir dir;
    const QString csv = Export(dir.path(), "csv", RecordFile::Format::Csv);
    const QString log = Export(dir.path(), "log", RecordFile::Format::CanLog);
    Import("csv", csv);
    Import("log", log);
    Open("csv", csv);
    Open("log", log);
    Logging(dir.path(), "csv");
    Logging(dir.path(), "log");
    if (!app.arguments().contains(QStringLiteral("--no-python")))
        PythonCan(dir.path());
    return 0;
}
