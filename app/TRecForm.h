#pragma once
#include "link/RecordClock.h"
#include "link/RecordFile.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>

class TRecordModel;
class TRecordSnapshot;

namespace Ui {
class TRecForm;
}

// The communication record window: shown modally from the main window, hidden on close, never
// rebuilt. It shows a record held by its owner, so the rows and running number last until the
// program ends whether or not the window was made; a window of its own shows a saved record
// read-only.
class TRecForm : public QDialog {
    Q_OBJECT
public:
    // parent: the window it centres on when shown. With a record of its own.
    explicit TRecForm(QWidget* parent = nullptr);
    // Shows records, which outlives the window, with every row it already has.
    explicit TRecForm(TRecordModel* records, QWidget* parent = nullptr);
    ~TRecForm() override;

    // at: when the frame was sent or arrived.
    void AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len, const uint8_t* data,
                   ArrivalTime at = std::chrono::steady_clock::now());
    // A note between the frames, e.g. that the link was lost.
    void AddMarker(const QString& text);
    int64_t RunningNumber() const;
    TRecordModel* Model() const { return Records; }
    // Rows kept in memory at most; 0 or less: the default.
    void SetRecordLimit(int64_t rows);
    // The continuous log that holds every row, rows let go included; empty: none.
    void SetLogFile(const QString& fileName);

    // ok, or the reason it failed.
    using Exported = std::function<void(bool ok, const QString& error)>;
    // The file read into a new read-only window (not yet shown), or nullptr after showing why
    // it was refused.
    using Opened = std::function<void(TRecForm* view)>;

    // The rows to a file, all or the selected ones, written on another thread: returns at once,
    // says how it went under the rows and in done (from the event loop). 导出… and 打开… are
    // off meanwhile.
    void ExportTo(const QString& fileName, RecordFile::Format format, bool selectedOnly,
                  Exported done = {});
    // The selected rows as tab-separated lines, as they show.
    QString SelectedText() const;
    // A saved record, read on another thread: returns at once; done (from the event loop)
    // has the window to show it in. 打开… is off meanwhile.
    void OpenFile(const QString& fileName, Opened done);
    bool IsReadOnly() const { return ReadOnly; }
    // Selects the next (or previous) row whose data holds the find text; false when none does.
    bool FindNext(bool forward);
    // What the logging switch shows: on with its file, or off.
    void ShowLogging(bool on, const QString& fileName);
    // A line under the rows (find misses, export results).
    void ShowMessage(const QString& text);
    // What an export says when it is done.
    static QString ExportedText(const RecordFile::Counts& counts, const QString& fileName);

signals:
    // The user switches continuous logging on with a file, or off (empty name).
    void LoggingRequested(const QString& fileName);

private:
    std::unique_ptr<Ui::TRecForm> Form;
    // A file export or import runs (or several): the actions that start one are off.
    void FileWork(bool starts);
    int FileWorkRunning = 0;
    void ShowDropped();

    QString LogFileName;
    void ExportClick();
    void OpenClick();
    void CopyClick();
    void LogToggled(bool on);
    // notShown: what of the file the record cannot show (another tool's remote frames, ...).
    void MakeReadOnly(const QString& fileName, TRecordSnapshot&& frames, const QString& notShown = {});
    std::vector<int> SelectedRows() const;

    TRecordModel* Records = nullptr;
    bool ReadOnly = false;
    // Where a find that ran out of time goes on; -1: from the current row.
    int FindResume = -1;
};
