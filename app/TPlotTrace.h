#pragma once
#include <QGraphicsItem>
#include <QPen>
#include <QPolygonF>

class QChart;
class QValueAxis;
class QXYSeries;

// One curve of the position plot, drawn over the chart's plot area from a series that is not
// in the chart: a series in the chart strokes a path for its hit shape at every change and
// every axis move, which costs more than drawing. The points come already reduced to what a
// pixel column can show; they are drawn as one polyline with a cosmetic 1-pixel pen, without
// anti-aliasing, clipped to the plot area.
class TPlotTrace : public QGraphicsItem {
public:
    // The series gives the points (x in s, y in %) and the pen's colour.
    TPlotTrace(QChart* chart, QValueAxis* timeAxis, QValueAxis* valueAxis, const QXYSeries* series);

    // The plot area moved or changed size.
    void AreaChanged();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* Chart;
    QValueAxis* TimeAxis;
    QValueAxis* ValueAxis;
    const QXYSeries* Series;
    QRectF Area;
    QPolygonF Pixels; // kept from paint to paint: no allocation per frame
};
