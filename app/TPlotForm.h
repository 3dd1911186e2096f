#pragma once
#include "node/TPlotBuffer.h"
#include "ui_TPlotForm.h"

#include <QWidget>

class QLineSeries;
class QTimer;
class QValueAxis;
class QChart;

// The position plot: the node's reported positions and the set-points sent to it against time,
// non-modal. Adding a sample only stores it; a timer redraws a decimated view while the window is
// visible, so reports every millisecond cost the caller next to nothing.
class TPlotForm : public QWidget, public Ui::TPlotForm {
    Q_OBJECT
public:
    explicit TPlotForm(QWidget* parent = nullptr);

    // ms: time since the caller's start (one clock for both series); tenths: 0.1 % units.
    void AddPosition(qint64 ms, int tenths);
    void AddSetpoint(qint64 ms, int tenths);
    // Forgets every sample and blanks the plot.
    void Clear();

    // Draws the chosen time window now; while paused, the window ends where the pause began.
    void Redraw();
    const TPlotBuffer& Buffer() const { return Data; }

    // WindowSel offers 10 s, 30 s, 60 s and the whole run.
    QChart* Chart = nullptr;
    QLineSeries* PosSeries = nullptr;
    QLineSeries* SetSeries = nullptr;
    QValueAxis* TimeAxis = nullptr;
    QValueAxis* ValueAxis = nullptr;
    QTimer* RedrawTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RedrawTimerTimer();
    void PauseCheckClick(bool paused);
    void ShowValues();

    TPlotBuffer Data;
    bool Dirty = true;
    qint64 FrozenMs = 0;
    int LastPos = 0;
    int LastSet = 0;
    bool HasPos = false;
    bool HasSet = false;
};
