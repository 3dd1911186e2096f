#pragma once
#include "ui_TRecForm.h"
#include "link/RecordClock.h"
#include "link/RecordFile.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class TRecordModel;

// The communication record window: shown modally from the main window, hidden on close, never
// rebuilt, so its rows and running number last until the program ends. A second instance
// shows a saved record read-only.
class TRecForm : public QDialog, public Ui::TRecForm {
    Q_OBJECT
public:
    // parent: the window it centres on when shown.
    explicit TRecForm(QWidget* parent = nullptr);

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

    // The rows to a file, all or the selected ones. False with the reason when it fails.
    bool ExportTo(const QString& fileName, RecordFile::Format format, bool selectedOnly,
                  QString* error);
    // The selected rows as tab-separated lines, as they show.
    QString SelectedText() const;
    // A saved record in a new read-only window; nullptr after showing why the file was refused.
    TRecForm* OpenFile(const QString& fileName);
    bool IsReadOnly() const { return ReadOnly; }
    // Selects the next (or previous) row whose data holds the find text; false when none does.
    bool FindNext(bool forward);
    // What the logging switch shows: on with its file, or off.
    void ShowLogging(bool on, const QString& fileName);
    // A line under the rows (find misses, export results).
    void ShowMessage(const QString& text);

signals:
    // The user switches continuous logging on with a file, or off (empty name).
    void LoggingRequested(const QString& fileName);

private:
    void ShowDropped();

    QString LogFileName;
    void ExportClick();
    void OpenClick();
    void CopyClick();
    void LogToggled(bool on);
    void MakeReadOnly(const QString& fileName, const std::vector<RecordFrame>& frames);
    std::vector<int> SelectedRows() const;

    TRecordModel* Records = nullptr;
    bool ReadOnly = false;
};
