#pragma once
#include "app/TraceFilter.h"

#include <QString>
#include <QWidget>
#include <memory>

class QTimer;
class TRecordModel;
class TTraceModel;

namespace Ui {
class TTraceForm;
}

// The live trace window: beside the main window, never modal, it shows every frame of the
// record as it comes, decoded, in colour, filtered by direction, kind, identifier and text
// (kept in [Trace] of the settings file). Pause holds the view, not the record; find goes as
// the text is typed; export writes the rows shown or the whole record.
class TTraceForm : public QWidget {
    Q_OBJECT
public:
    // record outlives the window; iniFileName: where the filter is kept (empty: nowhere).
    TTraceForm(TRecordModel& record, QString iniFileName, QWidget* parent = nullptr);
    ~TTraceForm() override;

    TTraceModel* Model() const { return Trace; }
    // The row shown next (or before) the current one that holds the find text; false when none.
    bool FindNext(bool forward, bool fromCurrent = false);
    // Writes the rows shown (or all rows of the record) on another thread; done(ok, error)
    // from the event loop.
    void ExportTo(const QString& fileName, bool shownOnly, std::function<void(bool, const QString&)> done = {});
    void ShowMessage(const QString& text);

private:
    void TakeFilter();
    void ShowFilter(const TraceFilter& filter);
    void ShowCounts();
    void ExportClick(bool shownOnly);

    std::unique_ptr<Ui::TTraceForm> Form;
    TTraceModel* Trace;
    QString IniFileName;
    QTimer* Typing; // a typed filter applies once the typing pauses
    int FileWork = 0;
    // Where a find that ran out of time goes on; -1: from the current row.
    int FindResume = -1;
};
