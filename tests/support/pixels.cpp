#include "tests/support/pixels.h"

namespace testsupport {

int countPixels(const QImage& frame, int x0, int y0, int x1, int y1, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(frame.pixel(x, y)) ? 1 : 0;
    return count;
}

bool isRed(QRgb p) { return qRed(p) > 250 && qGreen(p) < 5 && qBlue(p) < 5; }
bool isYellow(QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90; }
bool isWhite(QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) > 180; }

} // namespace testsupport
