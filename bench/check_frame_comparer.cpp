/*
 * Compares RGBA check frames with the first one, which is kept as the reference, counting the
 * pixels whose four bytes differ.
 */
#include "bench/check_frame_comparer.h"

#include <cstring>

uint64_t differingPixels(const uint8_t* a, const uint8_t* b, size_t pixelCount)
{
    uint64_t count = 0;
    for (size_t i = 0; i < pixelCount; ++i) {
        uint32_t pa, pb;
        // memcpy reads each pixel as one 32-bit word without needing aligned buffers; comparing
        // the words equals comparing the four bytes.
        std::memcpy(&pa, a + 4 * i, 4);
        std::memcpy(&pb, b + 4 * i, 4);
        count += pa != pb ? 1 : 0;
    }
    return count;
}

CheckFrameComparer::Outcome CheckFrameComparer::take(const uint8_t* rgba)
{
    if (!haveReference_) {
        std::memcpy(reference_.data(), rgba, reference_.size());
        haveReference_ = true;
        return {true, 0};
    }
    return {false, differingPixels(reference_.data(), rgba, pixelCount())};
}
