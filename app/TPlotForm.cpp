#include "app/TPlotForm.h"
#include "ui_TPlotForm.h"
#include "app/ErrorBox.h"
#include "app/OffThread.h"
#include "app/TPlotTrace.h"
#include "settings/PlainFile.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScreen>
#include <QWheelEvent>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A redraw of the chart costs 2-3 ms of the window's thread, most of it the chart laying out
// its moved time axis and painting the plot area: about 16 a second keep the plot under 5 % of
// the thread. Never more often than the screen refreshes.
constexpr int RedrawIntervalMs = 60;
// New samples that would not reach the next pixel column yet wait at most this long.
constexpr int MaxStaleMs = 1000;
constexpr qint64 MinSpanMs = 10000; // the time axis never shows less than this

// Dark graphite with a ruby accent, the colours of the windows' style sheet.
const QColor DarkWindow("#2b2e33");
const QColor DarkPlot("#1f2125");
const QColor DarkText("#e4e6ea");
const QColor DarkLine("#5b616b");
const QColor DarkGrid("#3a3e45");
const QColor Setpoint("#b9bdc4");
const QColor Ruby("#f06a8a");

QFont AppFont()
{
    QFont f("WenQuanYi Micro Hei");
    f.setPixelSize(13);
    return f;
}

// A tick step that gives about 5 to 10 labels over the span.
double TickStep(double span)
{
    for (double step : {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 25.0, 30.0,
                        60.0, 120.0, 300.0, 600.0})
        if (span / step <= 10.0)
            return step;
    return 1200.0;
}

// Ticks and label decimals that suit the axis' range, zoomed or not.
void FitTicks(QValueAxis* axis)
{
    const double step = TickStep(axis->max() - axis->min());
    const QString format = step >= 1 ? "%.0f" : step >= 0.1 ? "%.1f" : "%.2f";
    // Setting either, even to what it is, lays the whole chart out again: not at every redraw.
    if (axis->tickInterval() != step)
        axis->setTickInterval(step);
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
}

constexpr qreal WheelZoom = 0.8; // one notch in; the other way undoes it
constexpr qreal KeyPanFraction = 0.1;

QString Percent(int tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

TPlotForm::TPlotForm(QWidget* parent)
    : QWidget(parent, Qt::Window), Form(std::make_unique<Ui::TPlotForm>())
{
    setFont(AppFont());
    Form->setupUi(this);

    Form->WindowSel->addItem(QStringLiteral("10 s"), qint64(10000));
    Form->WindowSel->addItem(QStringLiteral("30 s"), qint64(30000));
    Form->WindowSel->addItem(QStringLiteral("60 s"), qint64(60000));
    Form->WindowSel->addItem(tr("全部"), qint64(0));

    // The points as drawn; the chart holds only their keys (see TPlotTrace).
    PosSeries = new QLineSeries(this);
    PosSeries->setName(tr("位置"));
    PosSeries->setPen(QPen(Ruby, 0));
    SetSeries = new QLineSeries(this);
    SetSeries->setName(tr("设定值"));
    SetSeries->setPen(QPen(Setpoint, 0));

    Chart = new QChart;
    Chart->setTheme(QChart::ChartThemeDark);
    Chart->setAnimationOptions(QChart::NoAnimation); // animating 30 redraws a second only costs
    Chart->setBackgroundBrush(DarkWindow);
    Chart->setBackgroundRoundness(0);
    Chart->setPlotAreaBackgroundBrush(DarkPlot);
    Chart->setPlotAreaBackgroundPen(QPen(DarkLine, 1));
    Chart->setPlotAreaBackgroundVisible(true);
    Chart->setMargins(QMargins(6, 4, 14, 6));
    Chart->layout()->setContentsMargins(0, 0, 0, 0); // fill the view, no white frame
    // Empty series for the legend, the axes and mapping the cursor, as the curves would be.
    for (QLineSeries* curve : {SetSeries, PosSeries}) {
        auto* key = new QLineSeries(this);
        key->setName(curve->name());
        key->setPen(QPen(curve->color(), 2));
        Chart->addSeries(key);
        Keys.push_back(key);
    }

    QFont small = AppFont();
    small.setPixelSize(12);
    auto styleAxis = [&](QValueAxis* axis, const QString& title) {
        axis->setTitleText(title);
        axis->setTitleFont(AppFont());
        axis->setTitleBrush(DarkText);
        axis->setLabelsFont(small);
        axis->setLabelsColor(DarkText);
        axis->setLinePen(QPen(DarkLine, 1));
        axis->setGridLinePen(QPen(DarkGrid, 1));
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
    for (QLineSeries* key : Keys) {
        key->attachAxis(TimeAxis);
        key->attachAxis(ValueAxis);
    }
    SetTrace = new TPlotTrace(Chart, TimeAxis, ValueAxis, SetSeries);
    PosTrace = new TPlotTrace(Chart, TimeAxis, ValueAxis, PosSeries);
    // Over the grid and axes, under the legend, as the chart's own series are; the position
    // over the set-point.
    SetTrace->setZValue(Chart->legend()->zValue() - 0.5);
    PosTrace->setZValue(Chart->legend()->zValue() - 0.25);
    connect(Chart, &QChart::plotAreaChanged, this, [this] {
        SetTrace->AreaChanged();
        PosTrace->AreaChanged();
    });
    Chart->legend()->setAlignment(Qt::AlignTop);
    Chart->legend()->setFont(AppFont());
    Chart->legend()->setLabelColor(DarkText);
    Chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);

    // The view comes with a chart of its own, which it lets go of when given this one.
    std::unique_ptr<QChart> placeholder(Form->ChartView->chart());
    Form->ChartView->setChart(Chart);
    // Crisp one-pixel grid lines and curves; text keeps its own anti-aliasing.
    Form->ChartView->setRenderHint(QPainter::Antialiasing, false);
    Form->ChartView->setBackgroundBrush(DarkWindow);
    // Labels and grid lines move at every redraw: no index to keep, nothing to save around them.
    Form->ChartView->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    Form->ChartView->setOptimizationFlags(QGraphicsView::DontSavePainterState
                                          | QGraphicsView::DontAdjustForAntialiasing);
    // Left drag zooms to a rectangle, right click zooms out; the wheel, a middle or Ctrl
    // drag and the arrow keys are handled here.
    Form->ChartView->setRubberBand(QChartView::RectangleRubberBand);
    Form->ChartView->viewport()->installEventFilter(this);
    Form->ChartView->viewport()->setMouseTracking(true);
    Form->ChartView->installEventFilter(this);
    for (QValueAxis* axis : {TimeAxis, ValueAxis}) {
        connect(axis, &QValueAxis::rangeChanged, this, [this, axis] {
            FitTicks(axis);
            SetTrace->update();
            PosTrace->update();
            if (!Drawing) {
                // Zoomed or panned: the points behind the new axes come with the next tick.
                Zoomed = true;
                Wanted = true;
            }
        });
    }
    // Room for the longest caption of any language, with the style sheet's padding.
    for (QPushButton* b : {Form->ResetBtn, Form->SaveBtn, Form->ExportBtn})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
    connect(Form->ResetBtn, &QPushButton::clicked, this, &TPlotForm::ResetZoom);
    connect(Form->SaveBtn, &QPushButton::clicked, this, [this] {
        const QString file =
            AskFileName(tr("保存图片"), tr("PNG 图片 (*.png)"), QStringLiteral("png"));
        QString error;
        if (!file.isEmpty() && !SavePng(file, &error))
            ErrorBox::Show(this, error);
    });
    connect(Form->ExportBtn, &QPushButton::clicked, this, [this] {
        const QString file =
            AskFileName(tr("导出数据"), tr("CSV 表格 (*.csv)"), QStringLiteral("csv"));
        if (!file.isEmpty())
            ExportCsv(file, [this](bool ok, const QString& error) {
                if (!ok)
                    ErrorBox::Show(this, error);
            });
    });

    RedrawTimer = new QTimer(this);
    RedrawTimer->setInterval(RedrawIntervalMs);
    connect(RedrawTimer, &QTimer::timeout, this, &TPlotForm::RedrawTimerTimer);
    connect(Form->WindowSel, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    connect(Form->PauseCheck, &QCheckBox::toggled, this, &TPlotForm::PauseCheckClick);
    connect(Form->ClearBtn, &QPushButton::clicked, this, &TPlotForm::Clear);
    Redraw();
}

TPlotForm::~TPlotForm() = default;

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
    Wanted = false;
    SinceDrawn.start();
    // One bucket per pixel column of the plot; 2 points each at most.
    const int buckets = std::max(100, int(Chart->plotArea().width()));
    if (Zoomed) {
        // The samples behind the axes the user chose, a little wider so lines reach the edges.
        const qint64 margin = qint64((TimeAxis->max() - TimeAxis->min()) * 100);
        const qint64 fromMs = qint64(std::floor(TimeAxis->min() * 1000)) - margin;
        const qint64 toMs = qint64(std::ceil(TimeAxis->max() * 1000)) + margin;
        PosSeries->replace(Data.View(TPlotBuffer::Series::Position, fromMs, toMs, buckets));
        SetSeries->replace(Data.View(TPlotBuffer::Series::Setpoint, fromMs, toMs, buckets,
                                     TPlotBuffer::Shape::Step));
        SetTrace->update();
        PosTrace->update();
        ShowValues();
        return;
    }
    Drawing = true;
    const qint64 endMs = Form->PauseCheck->isChecked() ? FrozenMs : Data.LastMs();
    const qint64 window = Form->WindowSel->currentData().toLongLong();
    qint64 fromMs = window > 0 ? endMs - window : Data.FirstMs();
    fromMs = std::max<qint64>(0, std::min(fromMs, endMs));
    const qint64 axisEnd = std::max(endMs, fromMs + (window > 0 ? window : MinSpanMs));

    PosSeries->replace(Data.View(TPlotBuffer::Series::Position, fromMs, endMs, buckets));
    SetSeries->replace(Data.View(TPlotBuffer::Series::Setpoint, fromMs, endMs, buckets,
                                 TPlotBuffer::Shape::Step));
    SetTrace->update();
    PosTrace->update();

    TimeAxis->setRange(fromMs / 1000.0, axisEnd / 1000.0);
    if (ValueAxis->min() != -100 || ValueAxis->max() != 100)
        ValueAxis->setRange(-100, 100);
    Drawing = false;
    NextColumnMs = endMs + (axisEnd - fromMs) / std::max(1, buckets);
    ShowValues();
}

void TPlotForm::ResetZoom()
{
    Chart->zoomReset();
    Zoomed = false;
    Redraw();
}

QPointF TPlotForm::ToChart(QPointF viewportPos) const
{
    return Chart->mapFromScene(Form->ChartView->mapToScene(viewportPos.toPoint()));
}

void TPlotForm::ZoomAt(QPointF viewportPos, qreal factor)
{
    ZoomAbout(ToChart(viewportPos), factor);
}

void TPlotForm::ZoomAbout(QPointF at, qreal factor)
{
    const QRectF area = Chart->plotArea();
    if (!area.contains(at))
        at = area.center();
    // The point under the cursor stays where it is.
    const QRectF rect(at.x() - (at.x() - area.left()) * factor,
                      at.y() - (at.y() - area.top()) * factor, area.width() * factor,
                      area.height() * factor);
    Chart->zoomIn(rect);
}

void TPlotForm::Pan(qreal dx, qreal dy)
{
    Chart->scroll(dx, dy);
}

void TPlotForm::ShowCursorAt(QPointF viewportPos)
{
    const QPointF at = ToChart(viewportPos);
    if (!Chart->plotArea().contains(at)) {
        Form->CursorLabel->clear();
        return;
    }
    const QPointF value = Chart->mapToValue(at, Keys.back());
    const qint64 ms = qint64(std::llround(value.x() * 1000));
    QString text = tr("时间 %1 s").arg(value.x(), 0, 'f', 3);
    if (const auto pos = Data.ValueAt(TPlotBuffer::Series::Position, ms))
        text += QStringLiteral("    ") + tr("位置 %1 %").arg(Percent(*pos));
    if (const auto set = Data.ValueAt(TPlotBuffer::Series::Setpoint, ms))
        text += QStringLiteral("    ") + tr("设定值 %1 %").arg(Percent(*set));
    Form->CursorLabel->setText(text);
}

bool TPlotForm::SavePng(const QString& fileName, QString* error)
{
    QString why;
    const QString target = PlainFile::SaveTarget(fileName, &why);
    const QPixmap image = Form->ChartView->grab();
    if (!target.isEmpty() && image.save(target, "PNG"))
        return true;
    if (error)
        *error = why.isEmpty() ? tr("不能写入 %1").arg(fileName) : why;
    return false;
}

void TPlotForm::ExportCsv(const QString& fileName, Exported done)
{
    // Formatting ten minutes of reports takes a while: the reports go on being read meanwhile.
    struct Outcome {
        bool Ok = false;
        QString Why;
    };
    Form->ExportBtn->setEnabled(false);
    RunOffThread(
        this,
        [fileName, data = Data.Snapshot()] {
            Outcome o;
            const QString target = PlainFile::SaveTarget(fileName, &o.Why);
            if (target.isEmpty())
                return o;
            QSaveFile file(target);
            o.Ok = file.open(QIODevice::WriteOnly) && file.write(data.Csv()) >= 0 && file.commit();
            if (!o.Ok)
                o.Why = file.errorString();
            return o;
        },
        [this, fileName, done = std::move(done)](const Outcome& o) {
            Form->ExportBtn->setEnabled(true);
            if (done)
                done(o.Ok, o.Ok ? QString() : tr("不能写入 %1：%2").arg(fileName, o.Why));
        });
}

QString TPlotForm::AskFileName(const QString& title, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(this, title, {}, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool TPlotForm::HandleKey(QKeyEvent* event)
{
    const QRectF area = Chart->plotArea();
    const qreal dx = area.width() * KeyPanFraction;
    const qreal dy = area.height() * KeyPanFraction;
    switch (event->key()) {
    case Qt::Key_Left: Pan(-dx, 0); return true;
    case Qt::Key_Right: Pan(dx, 0); return true;
    case Qt::Key_Up: Pan(0, dy); return true;
    case Qt::Key_Down: Pan(0, -dy); return true;
    case Qt::Key_Plus: ZoomAbout(area.center(), WheelZoom); return true;
    case Qt::Key_Minus: ZoomAbout(area.center(), 1 / WheelZoom); return true;
    case Qt::Key_Home: ResetZoom(); return true;
    default: return false;
    }
}

void TPlotForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        QWidget::keyPressEvent(event);
}

bool TPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Form->ChartView && event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent*>(event));
    if (watched != Form->ChartView->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int notches = wheel->angleDelta().y() / 120;
        if (notches != 0)
            ZoomAt(wheel->position(), std::pow(WheelZoom, notches));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool pan = mouse->button() == Qt::MiddleButton ||
                         (mouse->button() == Qt::LeftButton &&
                          (mouse->modifiers() & Qt::ControlModifier));
        if (!pan)
            return false;
        Panning = true;
        PanFrom = mouse->position();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        ShowCursorAt(mouse->position());
        if (!Panning)
            return false;
        const QPointF delta = mouse->position() - PanFrom;
        PanFrom = mouse->position();
        Pan(-delta.x(), delta.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!Panning)
            return false;
        Panning = false;
        return true;
    case QEvent::Leave:
        Form->CursorLabel->clear();
        return false;
    default:
        return false;
    }
}

void TPlotForm::FitOnScreen()
{
    QScreen* on = screen();
    if (!on)
        return;
    const QRect free = on->availableGeometry();
    const QRect frame = frameGeometry();
    if (free.contains(frame))
        return;
    // The frame's own margins stay outside the client area.
    const QSize margins = frame.size() - size();
    resize(size().boundedTo(free.size() - margins));
    const QRect now = frameGeometry();
    move(std::clamp(now.left(), free.left(), free.right() + 1 - now.width()),
         std::clamp(now.top(), free.top(), free.bottom() + 1 - now.height()));
}

void TPlotForm::ShowValues()
{
    if (Shown == std::pair(LastPos, LastSet) && ShownHas == std::pair(HasPos, HasSet))
        return;
    Shown = {LastPos, LastSet};
    ShownHas = {HasPos, HasSet};
    QStringList parts;
    if (HasPos)
        parts << tr("位置 %1 %").arg(Percent(LastPos));
    if (HasSet)
        parts << tr("设定值 %1 %").arg(Percent(LastSet));
    Form->ValueLabel->setText(parts.join(QStringLiteral("    ")));
}

void TPlotForm::RedrawTimerTimer()
{
    if (Wanted) {
        Redraw();
        return;
    }
    if (!Dirty || Form->PauseCheck->isChecked())
        return;
    // A wide window moves by a pixel column only every so often: until then only the values.
    if (!Zoomed && Data.LastMs() < NextColumnMs && SinceDrawn.elapsed() < MaxStaleMs) {
        ShowValues();
        return;
    }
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
    FitOnScreen();
    QWidget::showEvent(event);
    // One redraw a tick at most, and never more often than the screen refreshes.
    const qreal hz = screen() ? screen()->refreshRate() : 0;
    RedrawTimer->start(hz > 0 ? std::max(RedrawIntervalMs, int(std::ceil(1000 / hz)))
                              : RedrawIntervalMs);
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
