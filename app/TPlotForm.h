#pragma once
#include "node/TPlotBuffer.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>
#include <memory>

class QLineSeries;
class QTimer;
class TPlotTrace;
class QValueAxis;
class QChart;

namespace Ui {
class TPlotForm;
}

// The position plot: the node's reported positions and the set-points sent to it against time,
// non-modal. Adding a sample only stores it; a timer redraws a decimated view while the window is
// visible, at most at the screen's rate, so reports every millisecond cost the caller next to
// nothing. Zooming and panning move the axes at once and bring the points with the next tick.
class TPlotForm : public QWidget {
    Q_OBJECT
public:
    explicit TPlotForm(QWidget* parent = nullptr);
    ~TPlotForm() override;

    // ms: time since the caller's start (one clock for both series); tenths: 0.1 % units.
    void AddPosition(qint64 ms, int tenths);
    void AddSetpoint(qint64 ms, int tenths);
    // Forgets every sample and blanks the plot.
    void Clear();

    // Draws the chosen time window now; while paused, the window ends where the pause began.
    // Once zoomed or panned, the axes stay where the user put them until ResetZoom().
    void Redraw();

    // The plot as a PNG image; false with the reason when it cannot be written.
    bool SavePng(const QString& fileName, QString* error);
    // ok, or the reason it failed.
    using Exported = std::function<void(bool ok, const QString& error)>;
    // Every retained point as CSV (time_s,setpoint_pct,position_pct), formatted and written on
    // another thread: returns at once; done has the outcome, from the event loop. 导出数据… is
    // off meanwhile.
    void ExportCsv(const QString& fileName, Exported done = {});
    // Zooms both axes about a point of the view's viewport; factor < 1 zooms in.
    void ZoomAt(QPointF viewportPos, qreal factor);
    // Moves the plotted area by pixels: right and up for positive values.
    void Pan(qreal dx, qreal dy);
    void ResetZoom();
    bool IsZoomed() const { return Zoomed; }
    // The readout for the time under a point of the viewport.
    void ShowCursorAt(QPointF viewportPos);
    const TPlotBuffer& Buffer() const { return Data; }

    // WindowSel offers 10 s, 30 s, 60 s and the whole run.
    QChart* Chart = nullptr;
    // The points drawn (at most two per pixel column), kept out of the chart (see TPlotTrace).
    QLineSeries* PosSeries = nullptr;
    QLineSeries* SetSeries = nullptr;
    QValueAxis* TimeAxis = nullptr;
    QValueAxis* ValueAxis = nullptr;
    QTimer* RedrawTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui::TPlotForm> Form;
    void RedrawTimerTimer();
    void PauseCheckClick(bool paused);
    void ShowValues();
    // The file to save to, empty when the user cancels.
    QString AskFileName(const QString& title, const QString& filter, const QString& suffix);
    bool HandleKey(QKeyEvent* event);
    // Keeps the window on its screen's free area.
    void FitOnScreen();
    QPointF ToChart(QPointF viewportPos) const;
    void ZoomAbout(QPointF chartPos, qreal factor);

    TPlotBuffer Data;
    std::vector<QLineSeries*> Keys; // in the chart, empty: set-point, position
    TPlotTrace* SetTrace = nullptr;
    TPlotTrace* PosTrace = nullptr;
    bool Dirty = true;  // new samples
    bool Wanted = false; // new axes, drawn whether paused or not
    qint64 NextColumnMs = 0; // newest sample time that reaches the next pixel column
    QElapsedTimer SinceDrawn;
    std::pair<int, int> Shown{0, 0}; // the values line as it shows, position and set-point
    std::pair<bool, bool> ShownHas{false, false};
    qint64 FrozenMs = 0;
    int LastPos = 0;
    int LastSet = 0;
    bool HasPos = false;
    bool HasSet = false;
    bool Zoomed = false;
    bool Drawing = false; // axis changes made by Redraw, not by the user
    bool Panning = false;
    QPointF PanFrom;
};
