#include "app/TPlotForm.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int RedrawIntervalMs = 30;
constexpr qint64 MinSpanMs = 10000; // the time axis never shows less than this

// The main window's dark graphite with a ruby accent, by role.
const QColor TextColour("#e4e6ea");
const QColor SetPointColour("#9aa0aa");
const QColor AxisColour("#5b616b");
const QColor GridColour("#3a3e45");
const QColor BackColour("#2b2e33");
const QColor PlotColour("#1f2125");
const QColor Ruby("#e0305a");

QFont AppFont()
{
    QFont f("WenQuanYi Micro Hei");
    f.setPixelSize(13);
    return f;
}

// A tick step that gives about 5 to 10 labels over the span.
double TickStep(double spanSeconds)
{
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (spanSeconds / step <= 10.0)
            return step;
    return 1200.0;
}

QString Percent(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

TPlotForm::TPlotForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setFont(AppFont());
    setupUi(this);

    WindowSel->addItem(QStringLiteral("10 s"), qint64(10000));
    WindowSel->addItem(QStringLiteral("30 s"), qint64(30000));
    WindowSel->addItem(QStringLiteral("60 s"), qint64(60000));
    WindowSel->addItem(tr("全部"), qint64(0));

    PosSeries = new QLineSeries(this);
    PosSeries->setName(tr("位置"));
    // 1.5 px with plain joins: a 2 px or round-joined pen makes each dense frame about three
    // times dearer to stroke.
    PosSeries->setPen(QPen(Ruby, 1.5));
    SetSeries = new QLineSeries(this);
    SetSeries->setName(tr("设定值"));
    SetSeries->setPen(QPen(SetPointColour, 1.5));

    Chart = new QChart;
    Chart->setTheme(QChart::ChartThemeDark);
    Chart->setAnimationOptions(QChart::NoAnimation); // animating 30 redraws a second only costs
    Chart->setBackgroundBrush(BackColour);
    Chart->setBackgroundRoundness(0);
    Chart->setPlotAreaBackgroundBrush(PlotColour);
    Chart->setPlotAreaBackgroundPen(QPen(AxisColour, 1));
    Chart->setPlotAreaBackgroundVisible(true);
    Chart->setMargins(QMargins(6, 4, 14, 6));
    Chart->layout()->setContentsMargins(0, 0, 0, 0); // fill the view, no white frame
    Chart->addSeries(SetSeries); // under the position line
    Chart->addSeries(PosSeries);

    QFont small = AppFont();
    small.setPixelSize(12);
    auto styleAxis = [&](QValueAxis* axis, const QString& title) {
        axis->setTitleText(title);
        axis->setTitleFont(AppFont());
        axis->setTitleBrush(TextColour);
        axis->setLabelsFont(small);
        axis->setLabelsColor(TextColour);
        axis->setLinePen(QPen(AxisColour, 1));
        axis->setGridLinePen(QPen(GridColour, 1));
        axis->setMinorGridLineVisible(false);
    };
    TimeAxis = new QValueAxis;
    styleAxis(TimeAxis, tr("时间 (s)"));
    TimeAxis->setTickType(QValueAxis::TicksDynamic);
    TimeAxis->setTickAnchor(0);
    TimeAxis->setLabelFormat("%.0f");
    ValueAxis = new QValueAxis;
    styleAxis(ValueAxis, tr("位置 / 设定值 (%)"));
    ValueAxis->setRange(-100, 100);
    ValueAxis->setTickType(QValueAxis::TicksDynamic);
    ValueAxis->setTickAnchor(0);
    ValueAxis->setTickInterval(25);
    ValueAxis->setLabelFormat("%.0f");
    Chart->addAxis(TimeAxis, Qt::AlignBottom);
    Chart->addAxis(ValueAxis, Qt::AlignLeft);
    for (QLineSeries* s : {SetSeries, PosSeries}) {
        s->attachAxis(TimeAxis);
        s->attachAxis(ValueAxis);
    }
    Chart->legend()->setAlignment(Qt::AlignTop);
    Chart->legend()->setFont(AppFont());
    Chart->legend()->setLabelColor(TextColour);
    Chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

    // The view comes with a chart of its own, which it lets go of when given this one.
    std::unique_ptr<QChart> placeholder(ChartView->chart());
    ChartView->setChart(Chart);
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setBackgroundBrush(BackColour);

    RedrawTimer = new QTimer(this);
    RedrawTimer->setInterval(RedrawIntervalMs);
    connect(RedrawTimer, &QTimer::timeout, this, &TPlotForm::RedrawTimerTimer);
    connect(WindowSel, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    connect(PauseCheck, &QCheckBox::toggled, this, &TPlotForm::PauseCheckClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TPlotForm::Clear);
    Redraw();
}

void TPlotForm::AddPosition(qint64 ms, int tenths)
{
    Data.Append(TPlotBuffer::Series::Position, ms, tenths);
    LastPos = tenths;
    HasPos = true;
    Dirty = true;
}

void TPlotForm::AddSetpoint(qint64 ms, int tenths)
{
    Data.Append(TPlotBuffer::Series::Setpoint, ms, tenths);
    LastSet = tenths;
    HasSet = true;
    Dirty = true;
}

void TPlotForm::Clear()
{
    Data.Clear();
    HasPos = HasSet = false;
    FrozenMs = 0;
    Redraw();
}

void TPlotForm::Redraw()
{
    Dirty = false;
    const qint64 endMs = PauseCheck->isChecked() ? FrozenMs : Data.LastMs();
    const qint64 window = WindowSel->currentData().toLongLong();
    qint64 fromMs = window > 0 ? endMs - window : Data.FirstMs();
    fromMs = std::max<qint64>(0, std::min(fromMs, endMs));
    const qint64 axisEnd = std::max(endMs, fromMs + (window > 0 ? window : MinSpanMs));

    // One bucket per pixel column of the plot; 2 points each at most.
    const int buckets = std::max(100, int(Chart->plotArea().width()));
    PosSeries->replace(Data.View(TPlotBuffer::Series::Position, fromMs, endMs, buckets));
    SetSeries->replace(Data.View(TPlotBuffer::Series::Setpoint, fromMs, endMs, buckets,
                                 TPlotBuffer::Shape::Step));

    const double span = (axisEnd - fromMs) / 1000.0;
    TimeAxis->setTickInterval(TickStep(span));
    TimeAxis->setRange(fromMs / 1000.0, axisEnd / 1000.0);
    ShowValues();
}

void TPlotForm::ShowValues()
{
    QStringList parts;
    if (HasPos)
        parts << tr("位置 %1 %").arg(Percent(LastPos));
    if (HasSet)
        parts << tr("设定值 %1 %").arg(Percent(LastSet));
    ValueLabel->setText(parts.join(QStringLiteral("    ")));
}

void TPlotForm::RedrawTimerTimer()
{
    if (Dirty && !PauseCheck->isChecked())
        Redraw();
}

void TPlotForm::PauseCheckClick(bool paused)
{
    if (paused)
        FrozenMs = Data.LastMs();
    Redraw();
}

void TPlotForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RedrawTimer->start();
    Redraw(); // samples that came while hidden
}

void TPlotForm::hideEvent(QHideEvent* event)
{
    RedrawTimer->stop();
    QWidget::hideEvent(event);
}

void TPlotForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Dirty = true; // the bucket count follows the plot's width
}
