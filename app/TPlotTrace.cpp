#include "app/TPlotTrace.h"

#include <QChart>
#include <QPainter>
#include <QValueAxis>
#include <QXYSeries>

#include <algorithm>

namespace {
// Points far outside the area are pulled in to this many pixels beyond it, which a raster
// engine handles; the part of a line inside the area hardly moves at such a distance.
constexpr qreal Reach = 1e6;
}

TPlotTrace::TPlotTrace(QChart* chart, QValueAxis* timeAxis, QValueAxis* valueAxis,
                       const QXYSeries* series)
    : QGraphicsItem(chart), Chart(chart), TimeAxis(timeAxis), ValueAxis(valueAxis), Series(series)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemUsesExtendedStyleOption, false);
    AreaChanged();
}

void TPlotTrace::AreaChanged()
{
    prepareGeometryChange();
    Area = Chart->plotArea();
}

QRectF TPlotTrace::boundingRect() const
{
    return Area;
}

void TPlotTrace::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QList<QPointF> points = Series->points();
    const qreal spanX = TimeAxis->max() - TimeAxis->min();
    const qreal spanY = ValueAxis->max() - ValueAxis->min();
    if (points.isEmpty() || Area.isEmpty() || spanX <= 0 || spanY <= 0)
        return;
    const qreal sx = Area.width() / spanX;
    const qreal sy = Area.height() / spanY;
    const qreal x0 = TimeAxis->min();
    const qreal y0 = ValueAxis->min();
    Pixels.resize(points.size());
    QPointF* out = Pixels.data();
    for (const QPointF& p : points)
        *out++ = QPointF(std::clamp(Area.left() + (p.x() - x0) * sx, -Reach, Reach),
                         std::clamp(Area.bottom() - (p.y() - y0) * sy, -Reach, Reach));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setClipRect(Area);
    painter->setPen(QPen(Series->color(), 0)); // width 0: cosmetic, one pixel at any scale
    if (Pixels.size() == 1)
        painter->drawPoint(Pixels.front());
    else
        painter->drawPolyline(Pixels);
    painter->restore();
}
