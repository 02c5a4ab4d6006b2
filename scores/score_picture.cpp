#include "scores/score_dialog.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>

// A furry cup on a podium under a night-blue sky: drawn here at whatever size
// the dialog's units give the picture, so there is no picture file to ship.
QPixmap paintScorePicture(QSize size)
{
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Laid out on the natural 150 x 112 and scaled to the control.
    painter.scale(picture.width() / 150.0, picture.height() / 112.0);

    QLinearGradient sky(0, 0, 0, 112);
    sky.setColorAt(0.0, QColor(20, 30, 80));
    sky.setColorAt(1.0, QColor(60, 60, 180));
    painter.fillRect(QRectF(0, 0, 150, 112), sky);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(QRectF(45, 88, 60, 24));
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRect(QRectF(20, 98, 25, 14));
    painter.drawRect(QRectF(105, 98, 25, 14));

    QPainterPath cup;
    cup.moveTo(52, 22);
    cup.lineTo(98, 22);
    cup.cubicTo(98, 52, 86, 62, 75, 64);
    cup.cubicTo(64, 62, 52, 52, 52, 22);
    painter.setBrush(QColor(230, 180, 40));
    painter.drawPath(cup);
    painter.drawRect(QRectF(71, 63, 8, 14));
    painter.drawRect(QRectF(60, 77, 30, 8));

    // Fur strands along the cup's rim and sides, from a fixed sequence so the
    // picture is the same on every start.
    uint32_t state = 20090106u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    painter.setPen(QPen(QColor(255, 220, 120), 0.7));
    for (int i = 0; i < 160; ++i) {
        const double t = next();
        const QPointF root = cup.pointAtPercent(t);
        const double angle = (next() - 0.5) * 1.6 - 1.5708;
        const double length = 2.0 + next() * 4.0;
        painter.drawLine(root, root + QPointF(std::cos(angle) * length, std::sin(angle) * length));
    }
    painter.setPen(QColor(255, 0, 0));
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(45, 89, 60, 20), Qt::AlignCenter, QStringLiteral("1"));
    return picture;
}
