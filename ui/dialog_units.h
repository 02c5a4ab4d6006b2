#pragma once
#include <QFont>
#include <QRect>

// Dialog-template units of a font: across, a quarter of its average character
// width; down, an eighth of its height. A layout written in these units keeps
// its proportions with whatever font the desktop gives. Every conversion
// rounds like the platform's MulDiv (to nearest, halves away from zero), and
// a rectangle converts its edges, so adjacent controls stay adjacent.
struct DialogUnits {
    int x = 0;
    int y = 0;

    static DialogUnits of(const QFont& font);
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect rect(int left, int top, int width, int height) const;
};
