/*
 * Converts template coordinates to pixels from two base units measured once from a font.
 */
#include "ui/template_geometry.h"

#include <QFontMetrics>
#include <QWidget>

TemplateGeometry::TemplateGeometry(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average over the alphabet, rounded, as dialog templates measure it.
    const int alphabet = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Trace: an alphabet advance of 364 px gives 14 per letter, rounded half 7, so 4 horizontal
    // units are 7 px; qMax keeps both bases at least 1.
    baseX_ = qMax(1, (alphabet / 26 + 1) / 2);
    baseY_ = qMax(1, metrics.height());
}

QRect TemplateGeometry::rect(int x, int y, int width, int height) const
{
    const QSize extent = size(width, height);
    // Vertically, a font height of 13 maps y 8 to 13 px; sizes are at least 1 px.
    return QRect(x * baseX_ / 4, y * baseY_ / 8, extent.width(), extent.height());
}

QSize TemplateGeometry::size(int width, int height) const
{
    return QSize(qMax(1, width * baseX_ / 4), qMax(1, height * baseY_ / 8));
}

void TemplateGeometry::fitText(QWidget* control)
{
    QWidget* dialog = control->parentWidget();
    const int needed = control->sizeHint().width();
    // Only widens, never past the dialog's right edge; without a parent nothing changes.
    if (!dialog || needed <= control->width())
        return;
    control->resize(qMin(needed, dialog->width() - control->x()), control->height());
}
