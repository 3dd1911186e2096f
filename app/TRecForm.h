#pragma once
#include "ui_TRecForm.h"

#include <QDialog>
#include <cstdint>

class TRecordModel;

// The communication record window: shown modally from the main window, hidden on close, never
// rebuilt, so its rows and running number last until the program ends.
class TRecForm : public QDialog, public Ui::TRecForm {
    Q_OBJECT
public:
    // parent: the window it centres on when shown.
    explicit TRecForm(QWidget* parent = nullptr);

    void AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len, const uint8_t* data);
    // A note between the frames, e.g. that the link was lost.
    void AddMarker(const QString& text);
    int64_t RunningNumber() const;
    TRecordModel* Model() const { return Records; }
    // Rows kept in memory at most; 0 or less: the default.
    void SetRecordLimit(int64_t rows);
    // The continuous log that holds every row, rows let go included; empty: none.
    void SetLogFile(const QString& fileName);

private:
    void ShowDropped();

    TRecordModel* Records = nullptr;
    QString LogFileName;
};
