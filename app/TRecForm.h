#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QTableView;
class TRecordModel;

// The communication record window: shown modally from the main window, hidden on close, never
// rebuilt, so its rows and running number last until the program ends.
class TRecForm : public QDialog {
    Q_OBJECT
public:
    // parent: the window it centres on when shown.
    explicit TRecForm(QWidget* parent = nullptr);

    void AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len, const uint8_t* data);
    int64_t RunningNumber() const;
    TRecordModel* Model() const { return Records; }
    // Rows kept in memory at most; 0 or less: the default.
    void SetRecordLimit(int64_t rows);
    // The continuous log that holds every row, rows let go included; empty: none.
    void SetLogFile(const QString& fileName);

    QTableView* RecList = nullptr;
    // Says how many earlier rows left the window; hidden until some have.
    QLabel* DroppedLabel = nullptr;

private:
    void ShowDropped();

    TRecordModel* Records = nullptr;
    QString LogFileName;
};
