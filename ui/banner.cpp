/*
 * Paints the banner without any image file: a vertical gradient, a warm radial glow, a ring of
 * short strands from a fixed pseudo-random sequence, and two lines of text. The text is shrunk to
 * fit the space right of the ring. Every position and size derives from the pixmap's height, so
 * the picture scales with its dialog.
 */
#include "ui/banner.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A fixed sequence, so the fur looks the same on every start.
class Strands {
public:
    double next()
    {
        // A 32-bit linear congruential step; the unsigned arithmetic wraps modulo 2^32.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1).
        return double(state_ >> 8) / double(1u << 24);
    }

private:
    uint32_t state_ = 20090106u;
};

void paintRing(QPainter& painter, QPointF centre, double radius, double thickness)
{
    constexpr double pi = 3.14159265358979323846;
    // A fresh generator for each call, so every paint draws the same strands.
    Strands strands;
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 900; ++i) {
        const double around = strands.next() * 2.0 * pi;
        // Each strand takes five values in a fixed order; reordering these calls changes the
        // picture.
        const double across = (strands.next() - 0.5) * thickness;
        const double length = 0.15 * thickness + strands.next() * 0.25 * thickness;
        const double lean = (strands.next() - 0.5) * 0.8;
        // The ring is an ellipse flattened to 0.55 of its width. Each tip is lifted by 0.35 of its
        // length, so the fur points upward.
        const QPointF root = centre + QPointF(std::cos(around) * (radius + across),
                                              std::sin(around) * (radius + across) * 0.55);
        const QPointF tip = root + QPointF(std::cos(around + lean) * length,
                                           std::sin(around + lean) * length * 0.55 - length * 0.35);
        // Shade runs from 150 to 239, with green and blue scaled down for a warm tone. Alpha 170
        // lets overlapping strands blend.
        const int shade = 150 + int(strands.next() * 90);
        painter.setPen(QPen(QColor(shade, int(shade * 0.78), int(shade * 0.55), 170), 1.2));
        painter.drawLine(root, tip);
    }
}

} // namespace

QPixmap paintBanner(QSize size)
{
    // At least 1x1, so a zero size still gives a pixmap that can be painted.
    QPixmap banner(size.expandedTo(QSize(1, 1)));
    QPainter painter(&banner);
    const QRectF area(QPointF(0, 0), QSizeF(banner.size()));

    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(18, 20, 32));
    sky.setColorAt(0.55, QColor(70, 48, 30));
    sky.setColorAt(1.0, QColor(14, 14, 20));
    painter.fillRect(area, sky);

    const double height = area.height();
    // At a height of 92 the centre is (69, 47.84), the radius 38.64 and the band 20.24 wide.
    const QPointF centre(height * 0.75, height * 0.52);
    QRadialGradient glow(centre, height * 0.8);
    glow.setColorAt(0.0, QColor(255, 190, 90, 110));
    glow.setColorAt(1.0, QColor(255, 190, 90, 0));
    painter.fillRect(area, glow);
    paintRing(painter, centre, height * 0.42, height * 0.22);

    // The texts take the room right of the ring, each made small enough to fit.
    const QRectF textArea(height * 1.45, 0, area.width() - height * 1.45 - height * 0.08, height);
    // Starts at the requested size (at least 6 px) and shrinks one pixel at a time until the text
    // fits the area's width or 6 px is reached.
    auto fitted = [&](const QString& text, double pixels, bool bold) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(bold);
        int size = std::max(6, int(pixels));
        font.setPixelSize(size);
        while (size > 6 && QFontMetricsF(font).horizontalAdvance(text) > textArea.width())
            font.setPixelSize(--size);
        return font;
    };
    const QString name = QStringLiteral("Tuftrun");
    const QString line = QStringLiteral("GPU stress test and benchmark");
    painter.setFont(fitted(name, height * 0.36, true));
    painter.setPen(QColor(250, 226, 170));
    painter.drawText(QRectF(textArea.left(), 0, textArea.width(), height * 0.66), Qt::AlignLeft | Qt::AlignBottom,
                     name);
    painter.setFont(fitted(line, height * 0.11, false));
    painter.setPen(QColor(190, 205, 230));
    painter.drawText(QRectF(textArea.left(), height * 0.7, textArea.width(), height * 0.25),
                     Qt::AlignLeft | Qt::AlignTop, line);
    return banner;
}
