#pragma once
#include "engine/ov_math.h"

#include <vector>

namespace Orvane_nsp {

// A fixed number of points and one colour, for drawing as a line strip
// (ovRenderer::drawLineStrip). The array is allocated once and rewritten in
// place, so that a curve redrawn every frame allocates nothing.
class ovCurve {
public:
    ovCurve() = default;

    // Room for `count` points, all at the origin (w = 1); earlier points go.
    // A negative count gives an empty curve.
    void allocArray(int count);
    int getSize() const { return int(points_.size()); }

    void setColor(float red, float green, float blue, float alpha) { color_ = {red, green, blue, alpha}; }
    const ovVector4& getColor() const { return color_; }

    // Point `index` becomes *point; an index outside the array or no point is
    // ignored.
    void setValue(int index, const ovVector4* point);
    // The points, getSize() of them; none before allocArray.
    ovVector4* getArray() { return points_.empty() ? nullptr : points_.data(); }
    const ovVector4* getArray() const { return points_.empty() ? nullptr : points_.data(); }

private:
    std::vector<ovVector4> points_;
    ovVector4 color_{1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Orvane_nsp
