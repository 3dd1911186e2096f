// Appends a million rows to the communication record and prints the rate and the memory a row
// takes, with and without a table view attached; then how long exporting them all takes, which
// is how long the window stops reading the link.
#include "app/TRecordModel.h"
#include "link/RecordFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int Rows = 1000000;
// One flush per this many rows: a busy link's worth of frames per 30 ms batch.
constexpr int Batch = 2000;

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
}

// The record window's export of every row: the frames taken from the model, then the file.
void Export(const char* name, RecordFile::Format format)
{
    TRecordModel model;
    const uint8_t frame[8] = {0x40, 0x0B, 0x10, 0x00, 0x56, 0x32, 0x2E, 0x31};
    for (int i = 0; i < Rows; ++i) {
        model.AddRecord(i & 1, true, 0x581, false, 8, frame);
        if ((i + 1) % Batch == 0)
            model.Flush();
    }
    model.Flush();
    const QString file = QStringLiteral("/tmp/record_bench_export.%1").arg(name);
    QElapsedTimer timer;
    timer.start();
    std::vector<RecordFrame> frames;
    frames.reserve(Rows);
    for (int row = 0; row < model.rowCount(); ++row)
        frames.push_back(model.Frame(row));
    const qint64 takeNs = timer.nsecsElapsed();
    RecordFile::Counts counts;
    QString error;
    const bool ok = RecordFile::Save(file, format, frames, &counts, &error);
    const qint64 ns = timer.nsecsElapsed();
    std::printf("export %-4s %d rows  %.0f ms (taking %.0f ms)  %.1f MB%s\n", name, counts.Written,
                ns / 1e6, takeNs / 1e6, QFileInfo(file).size() / 1e6,
                ok ? "" : qPrintable(QStringLiteral("  failed: ") + error));
    QFile::remove(file);
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Run("model", false);
    Run("model+view", true);
    Export("csv", RecordFile::Format::Csv);
    Export("log", RecordFile::Format::CanLog);
    return 0;
}
