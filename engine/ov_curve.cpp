/*
 * Sizes the point array, clamping negative counts to zero, and writes single points only within
 * bounds.
 */
#include "engine/ov_curve.h"

namespace Orvane_nsp {

void ovCurve::allocArray(int count)
{
    points_.assign(count > 0 ? size_t(count) : 0, ovVector4{});
}

void ovCurve::setValue(int index, const ovVector4* point)
{
    if (point && index >= 0 && index < getSize())
        points_[size_t(index)] = *point;
}

} // namespace Orvane_nsp
