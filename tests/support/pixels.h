#pragma once
#include <QImage>

#include <functional>

namespace testsupport {

// How many pixels of `frame` in the box from (x0, y0) up to, not including,
// (x1, y1) pass `test`.
int countPixels(const QImage& frame, int x0, int y0, int x1, int y1, const std::function<bool(QRgb)>& test);

// The sum over red, green and blue of how far two pixels differ (0 to 765).
int channelDifference(QRgb a, QRgb b);
// The mean difference per channel between two pictures over the box from
// (x0, y0) up to, not including, (x1, y1): 0 for the same picture, up to 255.
double meanDifference(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1);

// The colours the program's frames are read for: an effect's pure red, the
// overlay's yellow first line and its white second line.
bool isRed(QRgb p);
bool isYellow(QRgb p);
bool isWhite(QRgb p);

} // namespace testsupport
