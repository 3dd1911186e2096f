#include "plan/TStatsPlot.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString Num(double v)
{
    return QString::number(v, 'g', 4);
}

// The frame of a plot: the area inside the axes, with the scale's ticks drawn.
struct Frame {
    QRectF Area;
    double X0, X1, Y0, Y1;
    double X(double v) const { return Area.left() + (v - X0) / (X1 - X0) * Area.width(); }
    double Y(double v) const { return Area.bottom() - (v - Y0) / (Y1 - Y0) * Area.height(); }
};

Frame Axes(QPainter& p, const QSize& size, const QString& title, double x0, double x1, double y0, double y1,
           const std::function<QString(double)>& xText)
{
    p.fillRect(QRect(QPoint(), size), Qt::white);
    const QFontMetrics fm(p.font());
    const double left = fm.horizontalAdvance(QStringLiteral("-0.0000e-00")) + 8;
    Frame f{QRectF(left, fm.height() * 1.8, size.width() - left - 16, size.height() - fm.height() * 4.0), x0,
            x1 == x0 ? x0 + 1 : x1, y0, y1 == y0 ? y0 + 1 : y1};
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 2, size.width(), fm.height() * 1.5), Qt::AlignHCenter | Qt::AlignVCenter, title);
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
    for (int i = 0; i <= 4; ++i) {
        const double y = f.Y(f.Y0 + (f.Y1 - f.Y0) * i / 4);
        p.drawLine(QPointF(f.Area.left(), y), QPointF(f.Area.right(), y));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(f.Area);
    QString lastX;
    for (int i = 0; i <= 4; ++i) {
        const double v = f.Y0 + (f.Y1 - f.Y0) * i / 4;
        p.drawText(QRectF(0, f.Y(v) - fm.height() / 2.0, left - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   Num(v));
        const double xv = f.X0 + (f.X1 - f.X0) * i / 4;
        if (xText(xv) == lastX)
            continue; // a short run has fewer ticks than places for them
        lastX = xText(xv);
        p.drawText(QRectF(f.X(xv) - 60, f.Area.bottom() + 3, 120, fm.height()), Qt::AlignHCenter, xText(xv));
    }
    return f;
}

void Limit(QPainter& p, const Frame& f, double at, bool vertical, const QString& text)
{
    p.setPen(QPen(TStatsPlot::LimitColour, 2, Qt::DashLine));
    if (vertical) {
        const double x = f.X(at);
        p.drawLine(QPointF(x, f.Area.top()), QPointF(x, f.Area.bottom()));
        // Beside the line, on the side the picture has room for.
        const QFontMetrics fm(p.font());
        const bool right = x + fm.horizontalAdvance(text) + 6 < f.Area.right();
        p.drawText(QPointF(right ? x + 3 : x - 3 - fm.horizontalAdvance(text), f.Area.top() + fm.ascent() + 2), text);
    } else {
        const double y = f.Y(at);
        p.drawLine(QPointF(f.Area.left(), y), QPointF(f.Area.right(), y));
        p.drawText(QPointF(f.Area.left() + 4, y - 3), text);
    }
}

} // namespace

bool TStatsPlot::Outside(double x, const TResultsStats::Quantity& q)
{
    return (q.Lsl && x < *q.Lsl) || (q.Usl && x > *q.Usl);
}

QString TStatsPlot::Name(const TResultsStats::Quantity& q)
{
    return q.Point >= 0 ? QStringLiteral("%1[%2]").arg(q.Quantity).arg(q.Point + 1) : q.Quantity;
}

QString TStatsPlot::Title(const TResultsStats::Quantity& q)
{
    const QString name = Name(q);
    return q.Unit.isEmpty() ? QStringLiteral("%1 · %2").arg(q.Step, name)
                            : QStringLiteral("%1 · %2 (%3)").arg(q.Step, name, q.Unit);
}

std::pair<double, double> TStatsPlot::ValueSpan(const std::vector<double>& values, const TResultsStats::Quantity& q)
{
    double lo = values.empty() ? q.Mean : *std::min_element(values.begin(), values.end());
    double hi = values.empty() ? q.Mean : *std::max_element(values.begin(), values.end());
    for (const std::optional<double>& l : {q.Lsl, q.Usl}) {
        if (l) {
            lo = std::min(lo, *l);
            hi = std::max(hi, *l);
        }
    }
    if (q.Sigma) {
        lo = std::min(lo, q.Mean - 3 * *q.Sigma);
        hi = std::max(hi, q.Mean + 3 * *q.Sigma);
    }
    const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(std::abs(lo) * 0.05, 0.5);
    return {lo - margin, hi + margin};
}

TStatsPlot::Bins TStatsPlot::Histogram(const std::vector<double>& values, const TResultsStats::Quantity& q)
{
    Bins b;
    const auto [lo, hi] = ValueSpan(values, q);
    const size_t count = std::clamp<size_t>(size_t(std::ceil(std::sqrt(double(values.size())))), 5, 40);
    b.Lo = lo;
    b.Width = (hi - lo) / double(count);
    b.Counts.assign(count, 0);
    for (double x : values) {
        // The last edge belongs to the last bin.
        const auto i = size_t(std::clamp((x - lo) / b.Width, 0.0, double(count - 1)));
        ++b.Counts[i];
    }
    return b;
}

QImage TStatsPlot::DrawHistogram(const std::vector<double>& values, const TResultsStats::Quantity& q, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Bins b = Histogram(values, q);
    // A whole count at every grid line.
    int64_t top = b.Counts.empty() ? 1 : std::max<int64_t>(1, *std::max_element(b.Counts.begin(), b.Counts.end()));
    top = (top + 3) / 4 * 4;
    const Frame f = Axes(p, size, tr("直方图：%1（n = %2）").arg(Title(q)).arg(values.size()), b.Lo,
                         b.Edge(b.Counts.size()), 0, double(top), Num);
    for (size_t i = 0; i < b.Counts.size(); ++i) {
        const QRectF bar(QPointF(f.X(b.Edge(i)), f.Y(double(b.Counts[i]))), QPointF(f.X(b.Edge(i + 1)), f.Y(0)));
        p.fillRect(bar.adjusted(1, 0, -1, 0), QColor(0x4a, 0x78, 0xb0));
    }
    if (q.Lsl)
        Limit(p, f, *q.Lsl, true, QStringLiteral("LSL %1").arg(Num(*q.Lsl)));
    if (q.Usl)
        Limit(p, f, *q.Usl, true, QStringLiteral("USL %1").arg(Num(*q.Usl)));
    p.setPen(QPen(MeanColour, 2));
    p.drawLine(QPointF(f.X(q.Mean), f.Area.top()), QPointF(f.X(q.Mean), f.Area.bottom()));
    return image;
}

QImage TStatsPlot::DrawRunChart(const std::vector<double>& values, const TResultsStats::Quantity& q, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const auto [lo, hi] = ValueSpan(values, q);
    const double n = double(std::max<size_t>(values.size(), 2));
    const Frame f = Axes(p, size, tr("运行图：%1").arg(Title(q)), 1, n, lo, hi,
                         [](double v) { return QString::number(std::lround(v)); });
    if (q.Lsl)
        Limit(p, f, *q.Lsl, false, QStringLiteral("LSL %1").arg(Num(*q.Lsl)));
    if (q.Usl)
        Limit(p, f, *q.Usl, false, QStringLiteral("USL %1").arg(Num(*q.Usl)));
    p.setPen(QPen(MeanColour, 1.5));
    p.drawLine(QPointF(f.Area.left(), f.Y(q.Mean)), QPointF(f.Area.right(), f.Y(q.Mean)));
    if (q.Sigma) {
        p.setPen(QPen(MeanColour, 1, Qt::DotLine));
        for (double k : {-3.0, 3.0}) {
            const double y = f.Y(q.Mean + k * *q.Sigma);
            p.drawLine(QPointF(f.Area.left(), y), QPointF(f.Area.right(), y));
        }
    }
    QPolygonF line;
    for (size_t i = 0; i < values.size(); ++i)
        line << QPointF(f.X(double(i + 1)), f.Y(values[i]));
    p.setPen(QPen(QColor(0x4a, 0x78, 0xb0), 1));
    p.drawPolyline(line);
    for (size_t i = 0; i < values.size(); ++i) {
        const bool out = Outside(values[i], q);
        p.setPen(Qt::NoPen);
        p.setBrush(out ? OutsideColour : QColor(0x4a, 0x78, 0xb0));
        p.drawEllipse(line[qsizetype(i)], out ? 4.0 : 2.5, out ? 4.0 : 2.5);
    }
    return image;
}
