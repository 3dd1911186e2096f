#include "plan/TMotionPlot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

QImage TMotionPlot::Draw(const StepResult& step, const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(60, 20, size.width() - 80, size.height() - 60);
    double tEnd = 0.001, lo = 0, hi = 0;
    for (const MotionSample& s : step.Samples) {
        tEnd = std::max(tEnd, s.TimeS);
        lo = std::min({lo, s.PositionPct, std::isnan(s.SetPointPct) ? lo : s.SetPointPct});
        hi = std::max({hi, s.PositionPct, std::isnan(s.SetPointPct) ? hi : s.SetPointPct});
    }
    // Whole tens of percent with room above and below the lines, so the scale reads easily.
    lo = std::floor((lo - 1) / 10) * 10;
    hi = std::max(lo + 40, std::ceil((hi + 1) / 10) * 10);
    hi = lo + std::ceil((hi - lo) / 40) * 40; // four gaps of whole tens
    auto at = [&](double t, double v) {
        return QPointF(area.left() + area.width() * t / tEnd,
                       area.bottom() - area.height() * (v - lo) / (hi - lo));
    };

    p.setPen(QPen(QColor(220, 220, 220), 1));
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    for (int i = 0; i <= 4; ++i) {
        const double v = lo + (hi - lo) * i / 4;
        const double y = at(0, v).y();
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - 8, area.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'g', 4));
        const double t = tEnd * i / 4;
        const double x = at(t, lo).x();
        p.drawText(QRectF(x - 40, area.bottom() + 4, 80, 16), Qt::AlignCenter, QString::number(t, 'f', 2));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(area);
    p.drawText(QRectF(area.left(), area.bottom() + 22, area.width(), 16), Qt::AlignCenter,
               tr("时间 (s)"));
    p.save();
    p.translate(14, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-80, -8, 160, 16), Qt::AlignCenter, tr("位置 / 设定点 (%)"));
    p.restore();

    QPainterPath setPoint, position;
    bool spStarted = false, posStarted = false;
    for (size_t i = 0; i < step.Samples.size(); ++i) {
        const MotionSample& s = step.Samples[i];
        if (!std::exchange(posStarted, true))
            position.moveTo(at(s.TimeS, s.PositionPct));
        else
            position.lineTo(at(s.TimeS, s.PositionPct));
        if (std::isnan(s.SetPointPct))
            continue;
        // The set-point steps: it holds until the next report.
        const QPointF pt = at(s.TimeS, s.SetPointPct);
        if (!spStarted) {
            setPoint.moveTo(pt);
            spStarted = true;
        } else {
            setPoint.lineTo(QPointF(pt.x(), setPoint.currentPosition().y()));
            setPoint.lineTo(pt);
        }
    }
    const QPen setPen(QColor(0x9b, 0x11, 0x1e), 1.5, Qt::DashLine);
    const QPen posPen(QColor(0x1f, 0x4e, 0x9c), 2);
    p.setClipRect(area);
    p.setPen(setPen);
    p.drawPath(setPoint);
    p.setPen(posPen);
    p.drawPath(position);
    p.setClipping(false);
    // The legend, laid out from the right edge by the widths of its texts, which differ from
    // one language to another.
    const QFontMetricsF metrics(p.font());
    const double lineY = area.top() + 14, textY = area.top() + 18;
    double right = area.right() - 8;
    for (const auto& [pen, text] : {std::pair{posPen, tr("位置")}, std::pair{setPen, tr("设定点")}}) {
        const double textX = right - metrics.horizontalAdvance(text);
        p.setPen(pen);
        p.drawLine(QPointF(textX - 36, lineY), QPointF(textX - 6, lineY));
        p.setPen(Qt::black);
        p.drawText(QPointF(textX, textY), text);
        right = textX - 36 - 16;
    }
    return img;
}
