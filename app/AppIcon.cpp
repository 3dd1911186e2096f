#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap Drawn(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The SVG's 64 x 64 view box.
    p.scale(size / 64.0, size / 64.0);
    const QColor ruby(0xa3, 0x15, 0x3a);
    p.setPen(QPen(ruby, 3));
    p.setBrush(QColor(0x2b, 0x2e, 0x33));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPainterPath pulse(QPointF(10, 44));
    for (const QPointF& to : {QPointF(18, 44), QPointF(18, 24), QPointF(28, 24), QPointF(28, 44),
                              QPointF(36, 44), QPointF(36, 24), QPointF(46, 24), QPointF(46, 44),
                              QPointF(54, 44)})
        pulse.lineTo(to);
    p.setPen(QPen(QColor(0xe4, 0xe6, 0xea), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
    p.setPen(Qt::NoPen);
    p.setBrush(ruby);
    p.drawEllipse(QPointF(32, 52), 4, 4);
    return pixmap;
}
} // namespace

QIcon AppIcon::Icon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(Drawn(size));
    return icon;
}
