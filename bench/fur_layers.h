#pragma once
#include <cstdint>

// The fur layer textures: one sparser layer of strand dots per texture,
// densest (layer 0) first. The same on every run and every machine.

struct FurLayerParams {
    int32_t dots;  // strand dots drawn (dots landing on each other overwrite)
    uint8_t grey;  // colour bytes of a dot
    uint8_t alpha; // alpha byte of a dot
    float fill;    // grey of the transparent ground between dots
};

// Layer `layer` of `layerCount`: t = layer / count, b = 1 - t, d = 1 - b in
// single precision; dots = strandCount x b truncated (the product formed in
// double precision, which gives 314999 for layer 1 of 350000 and 539999 for
// layer 1 of 600000); grey = 255 x d and alpha = 255 x b, single precision,
// truncated; fill = d, at least 0.3.
FurLayerParams furLayerParams(int32_t layer, int32_t layerCount, int32_t strandCount);

// The strand generator: the 32-bit linear congruential generator
// state = state x 214013 + 2531011; a draw is bits 16 to 30 (0 to 32767).
class StrandGenerator {
public:
    explicit StrandGenerator(uint32_t seed) : state_(seed) {}
    uint32_t draw()
    {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFFu;
    }

private:
    uint32_t state_;
};

// The pixel (row, column) of a pair of draws in a texture of `size` pixels
// square: (draw x size) / 32768, truncated; the first draw is the column.
inline int32_t strandCoordinate(uint32_t draw, int32_t size)
{
    return int32_t((int64_t(draw) * int64_t(size)) / 32768);
}

// Writes the strand dots of one layer into `pixels` (size x size, four bytes
// per pixel, rows one after another); the ground is filled beforehand. The
// generator is seeded with the dot count.
void writeFurLayerDots(uint8_t* pixels, int32_t size, const FurLayerParams& params);
