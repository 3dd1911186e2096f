#include "app/TStatsView.h"

#include "plan/TStatsPlot.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

// The graphite of the windows' style sheet.
const QColor Window("#2b2e33");
const QColor Plot("#1f2125");
const QColor Text("#e4e6ea");
const QColor Frame("#5b616b");
const QColor Grid("#3a3e45");
const QColor Values("#6fa8dc");
const QColor Outside("#f06a8a");
const QColor Limit("#e0a040");
const QColor Mean("#8bc34a");

QString Num(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 6) : QStringLiteral("—");
}

QString Percent(const std::optional<double>& fraction, int64_t of, int64_t units)
{
    return fraction ? QStringLiteral("%1 % (%2/%3)").arg(QString::number(*fraction * 100, 'f', 1)).arg(of).arg(units)
                    : QStringLiteral("—");
}

QChart* DarkChart(QChartView* view)
{
    auto* chart = new QChart;
    chart->setTheme(QChart::ChartThemeDark);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(Window);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(Plot);
    chart->setPlotAreaBackgroundPen(QPen(Frame, 1));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setMargins(QMargins(4, 2, 8, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setTitleBrush(Text);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setLabelColor(Text);
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Window);
    view->setMinimumSize(320, 160);
    return chart;
}

QValueAxis* Axis(QChart* chart, Qt::Alignment side, double lo, double hi)
{
    auto* axis = new QValueAxis;
    axis->setRange(lo, hi);
    axis->setLabelsColor(Text);
    axis->setLinePen(QPen(Frame, 1));
    axis->setGridLinePen(QPen(Grid, 1));
    axis->setLabelFormat("%.4g");
    axis->setTickCount(5);
    chart->addAxis(axis, side);
    return axis;
}

// A series of the chart on both axes.
template <class Series>
Series* Add(QChart* chart, const QString& name, const QPen& pen)
{
    auto* s = new Series;
    s->setName(name);
    s->setPen(pen);
    chart->addSeries(s);
    for (QAbstractAxis* a : chart->axes())
        s->attachAxis(a);
    return s;
}

QLineSeries* Line(QChart* chart, const QString& name, const QColor& colour, Qt::PenStyle style, QPointF a, QPointF b)
{
    auto* s = Add<QLineSeries>(chart, name, QPen(colour, 2, style));
    s->setObjectName(name);
    s->append(a);
    s->append(b);
    return s;
}

} // namespace

TStatsView::TStatsView(QWidget* parent) : QWidget(parent)
{
    Summary = new QLabel(this);
    Summary->setObjectName("StatsSummary");
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Quantities = new QTableWidget(0, 13, this);
    Quantities->setObjectName("QuantityTable");
    Failing = new QTableWidget(0, 2, this);
    Failing->setObjectName("FailingTable");
    for (QTableWidget* t : {Quantities, Failing}) {
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setAlternatingRowColors(true);
        t->verticalHeader()->hide();
    }
    Quantities->setSelectionMode(QAbstractItemView::SingleSelection);
    Failing->setSelectionMode(QAbstractItemView::NoSelection);
    Failing->horizontalHeader()->setStretchLastSection(true);
    HistogramView = new QChartView(this);
    HistogramView->setObjectName("HistogramView");
    RunChartView = new QChartView(this);
    RunChartView->setObjectName("RunChartView");
    Histogram = DarkChart(HistogramView);
    RunChart = DarkChart(RunChartView);

    auto* tables = new QSplitter(Qt::Vertical);
    tables->addWidget(Quantities);
    tables->addWidget(Failing);
    tables->setStretchFactor(0, 3);
    tables->setStretchFactor(1, 1);
    auto* charts = new QSplitter(Qt::Vertical);
    charts->addWidget(HistogramView);
    charts->addWidget(RunChartView);
    auto* both = new QSplitter(Qt::Horizontal);
    both->addWidget(tables);
    both->addWidget(charts);
    both->setStretchFactor(0, 1);
    both->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Summary);
    layout->addWidget(both, 1);
    connect(Quantities, &QTableWidget::itemSelectionChanged, this, &TStatsView::Chosen);
    Retranslate();
}

void TStatsView::Retranslate()
{
    Quantities->setHorizontalHeaderLabels({tr("步骤"), tr("测量"), tr("单位"), QStringLiteral("n"), tr("均值"),
                                           QStringLiteral("σ"), tr("最小"), tr("最大"), QStringLiteral("LSL"),
                                           QStringLiteral("USL"), QStringLiteral("Cp"), QStringLiteral("Cpk"), tr("超限")});
    Failing->setHorizontalHeaderLabels({tr("次数"), tr("不合格的步骤")});
    const TResultsStats::Figures& f = Shown;
    Summary->setText(tr("测试 %1 次，产品 %2 件，合格率 %3，一次合格率 %4")
                         .arg(f.Runs)
                         .arg(f.Units)
                         .arg(Percent(f.Yield, f.UnitsPassedLatest, f.Units))
                         .arg(Percent(f.FirstPassYield, f.UnitsPassedFirst, f.Units)));
    if (!Row) {
        Histogram->setTitle(tr("选择一行以显示其直方图"));
        RunChart->setTitle(tr("选择一行以显示其运行图"));
    }
}

void TStatsView::Show(const TResultsStats::Figures& figures)
{
    Shown = figures;
    Row.reset();
    RowValues.clear();
    ClearCharts();
    FillTables();
    Retranslate();
}

void TStatsView::FillTables()
{
    const QSignalBlocker quiet(Quantities);
    Quantities->clearContents();
    Quantities->setRowCount(int(Shown.Quantities.size()));
    int row = 0;
    for (const TResultsStats::Quantity& q : Shown.Quantities) {
        const QString name = TStatsPlot::Name(q);
        const QStringList cells{q.Step, name, q.Unit, QString::number(q.N), Num(q.Mean), Num(q.Sigma),
                                Num(q.Min), Num(q.Max), Num(q.Lsl), Num(q.Usl), Num(q.Cp), Num(q.Cpk),
                                QString::number(q.Outside)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* cell = new QTableWidgetItem(cells[col]);
            if (col >= 3)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (col == 12 && q.Outside > 0)
                cell->setForeground(Outside);
            Quantities->setItem(row, col, cell);
        }
        ++row;
    }
    Quantities->resizeColumnsToContents();
    Failing->clearContents();
    Failing->setRowCount(int(Shown.Failing.size()));
    row = 0;
    for (const TResultsStats::FailingStep& s : Shown.Failing) {
        auto* count = new QTableWidgetItem(QString::number(s.Count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Failing->setItem(row, 0, count);
        Failing->setItem(row, 1, new QTableWidgetItem(s.Step));
        ++row;
    }
    Failing->resizeColumnToContents(0);
}

void TStatsView::Chosen()
{
    const QList<QTableWidgetSelectionRange> ranges = Quantities->selectedRanges();
    if (ranges.isEmpty() || size_t(ranges.first().topRow()) >= Shown.Quantities.size())
        return;
    Row = size_t(ranges.first().topRow());
    RowValues.clear();
    ClearCharts();
    const TResultsStats::Quantity& q = Shown.Quantities[*Row];
    Histogram->setTitle(tr("直方图：%1").arg(TStatsPlot::Title(q)));
    RunChart->setTitle(tr("运行图：%1").arg(TStatsPlot::Title(q)));
    emit QuantityChosen(q);
}

void TStatsView::ClearCharts()
{
    for (QChart* c : {Histogram, RunChart}) {
        c->removeAllSeries();
        for (QAbstractAxis* a : c->axes()) {
            c->removeAxis(a);
            delete a;
        }
    }
}

void TStatsView::ShowValues(const TResultsStats::Quantity& of, const std::vector<double>& values)
{
    if (!Row)
        return;
    const TResultsStats::Quantity& q = Shown.Quantities[*Row];
    if (q.Step != of.Step || q.Quantity != of.Quantity || q.Point != of.Point || q.Unit != of.Unit
        || q.Lsl != of.Lsl || q.Usl != of.Usl)
        return; // another row was chosen meanwhile: its own values are on their way
    if (&values != &RowValues)
        RowValues = values;
    ClearCharts();

    // The histogram: the bins as one outline over the values' span and the limits.
    const TStatsPlot::Bins bins = TStatsPlot::Histogram(values, q);
    const int64_t top = std::max<int64_t>(1, bins.Counts.empty() ? 1 : *std::max_element(bins.Counts.begin(), bins.Counts.end()));
    Axis(Histogram, Qt::AlignBottom, bins.Lo, bins.Edge(bins.Counts.size()));
    QValueAxis* counts = Axis(Histogram, Qt::AlignLeft, 0, double(top) * 1.1);
    counts->setLabelFormat("%d");
    auto* outline = new QLineSeries;
    auto* floor = new QLineSeries;
    for (size_t i = 0; i < bins.Counts.size(); ++i) {
        for (double x : {bins.Edge(i), bins.Edge(i + 1)}) {
            outline->append(x, double(bins.Counts[i]));
            floor->append(x, 0);
        }
    }
    auto* bars = new QAreaSeries(outline, floor);
    outline->setParent(bars);
    floor->setParent(bars);
    bars->setName(tr("次数"));
    bars->setObjectName("Bins");
    bars->setColor(Values);
    bars->setBorderColor(Values.lighter(130));
    Histogram->addSeries(bars);
    for (QAbstractAxis* a : Histogram->axes())
        bars->attachAxis(a);
    const double high = double(top) * 1.1;
    if (q.Lsl)
        Line(Histogram, QStringLiteral("LSL"), Limit, Qt::DashLine, {*q.Lsl, 0}, {*q.Lsl, high});
    if (q.Usl)
        Line(Histogram, QStringLiteral("USL"), Limit, Qt::DashLine, {*q.Usl, 0}, {*q.Usl, high});
    Line(Histogram, tr("均值"), Mean, Qt::SolidLine, {q.Mean, 0}, {q.Mean, high});

    // The run chart: the values in run order, the centre line and the 3-sigma lines.
    const auto [lo, hi] = TStatsPlot::ValueSpan(values, q);
    const double last = double(std::max<size_t>(values.size(), 2));
    Axis(RunChart, Qt::AlignBottom, 1, last)->setLabelFormat("%d");
    Axis(RunChart, Qt::AlignLeft, lo, hi);
    auto* trace = Add<QLineSeries>(RunChart, tr("值"), QPen(Values, 1));
    auto* inside = Add<QScatterSeries>(RunChart, tr("限值内"), QPen(Values));
    auto* outside = Add<QScatterSeries>(RunChart, tr("超限"), QPen(Outside));
    trace->setObjectName("Values");
    outside->setObjectName("Outside");
    inside->setMarkerSize(5);
    inside->setColor(Values);
    outside->setMarkerSize(9);
    outside->setColor(Outside);
    for (size_t i = 0; i < values.size(); ++i) {
        const QPointF p(double(i + 1), values[i]);
        trace->append(p);
        (TStatsPlot::Outside(values[i], q) ? outside : inside)->append(p);
    }
    if (q.Lsl)
        Line(RunChart, QStringLiteral("LSL"), Limit, Qt::DashLine, {1, *q.Lsl}, {last, *q.Lsl});
    if (q.Usl)
        Line(RunChart, QStringLiteral("USL"), Limit, Qt::DashLine, {1, *q.Usl}, {last, *q.Usl});
    Line(RunChart, tr("均值"), Mean, Qt::SolidLine, {1, q.Mean}, {last, q.Mean});
    // The points speak for themselves; one key for both 3-sigma lines.
    for (QAbstractSeries* unkeyed : {static_cast<QAbstractSeries*>(trace), static_cast<QAbstractSeries*>(inside)})
        RunChart->legend()->markers(unkeyed).first()->setVisible(false);
    if (q.Sigma) {
        const double s3 = 3 * *q.Sigma;
        Line(RunChart, QStringLiteral("±3σ"), Mean, Qt::DotLine, {1, q.Mean + s3}, {last, q.Mean + s3})
            ->setObjectName(QStringLiteral("+3σ"));
        QLineSeries* below = Line(RunChart, QStringLiteral("±3σ"), Mean, Qt::DotLine, {1, q.Mean - s3}, {last, q.Mean - s3});
        below->setObjectName(QStringLiteral("-3σ"));
        RunChart->legend()->markers(below).first()->setVisible(false);
    }
}

void TStatsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        if (Row) {
            const TResultsStats::Quantity& q = Shown.Quantities[*Row];
            Histogram->setTitle(tr("直方图：%1").arg(TStatsPlot::Title(q)));
            RunChart->setTitle(tr("运行图：%1").arg(TStatsPlot::Title(q)));
            // The keys are named in the language shown.
            if (!RowValues.empty())
                ShowValues(q, RowValues);
        }
    }
    QWidget::changeEvent(event);
}
