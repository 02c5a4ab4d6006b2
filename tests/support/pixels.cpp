/*
 * Counts pixels and compares pictures over half-open boxes, and tests pixels against loose colour
 * thresholds.
 */
#include "tests/support/pixels.h"

#include <cstdlib>

namespace testsupport {

int countPixels(const QImage& frame, int x0, int y0, int x1, int y1, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(frame.pixel(x, y)) ? 1 : 0;
    return count;
}

int channelDifference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

double meanDifference(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += channelDifference(a.pixel(x, y), b.pixel(x, y)) / 3.0;
    // The sum is divided by the box's area; e.g. a 2x2 box where one pixel differs by 30 in each
    // channel gives 90 / 3 = 30, then 30 / 4 = 7.5.
    return sum / double((x1 - x0) * (y1 - y0));
}

// Red needs red above 250 with green and blue under 5; yellow and white both need red and green
// above 180, and differ in blue being under 90 or above 180.
bool isRed(QRgb p) { return qRed(p) > 250 && qGreen(p) < 5 && qBlue(p) < 5; }
bool isYellow(QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90; }
bool isWhite(QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) > 180; }

} // namespace testsupport
