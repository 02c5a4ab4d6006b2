/*
 * Turns dialog-template units into pixels for one font: of measures the font once, and each
 * conversion scales by those two numbers with MulDiv-style rounding.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>

namespace {

int mulDiv(int a, int b, int c)
{
    const int64_t product = int64_t(a) * b;
    const int64_t half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

DialogUnits DialogUnits::of(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average over the alphabet, rounded, as dialog templates measure it.
    const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The alphabet's width over 26 is twice the average letter, so adding one and halving rounds
    // it: a 364-pixel alphabet gives 14, then 7.
    return {std::max(1, (alphabet / 26 + 1) / 2), std::max(1, metrics.height())};
}

int DialogUnits::toPixelsX(int units) const { return mulDiv(units, x, 4); }
int DialogUnits::toPixelsY(int units) const { return mulDiv(units, y, 8); }

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    const int x0 = toPixelsX(left);
    const int y0 = toPixelsY(top);
    return QRect(x0, y0, toPixelsX(left + width) - x0, toPixelsY(top + height) - y0);
}
