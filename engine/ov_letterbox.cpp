#include "engine/ov_letterbox.h"

#include <cstdint>

namespace Orvane_nsp {

ovLetterbox ovLetterboxFor(int frameWidth, int frameHeight, int outputWidth, int outputHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return {};
    ovLetterbox box;
    // The side that limits the scale fills the output; in 64 bits, since
    // 8192 x 8192 products pass 2^31 on the way.
    if (int64_t(outputWidth) * frameHeight <= int64_t(outputHeight) * frameWidth) {
        box.width = outputWidth;
        box.height = int((int64_t(outputWidth) * frameHeight + frameWidth / 2) / frameWidth);
    } else {
        box.height = outputHeight;
        box.width = int((int64_t(outputHeight) * frameWidth + frameHeight / 2) / frameHeight);
    }
    box.x = (outputWidth - box.width) / 2;
    box.y = (outputHeight - box.height) / 2;
    return box;
}

} // namespace Orvane_nsp
