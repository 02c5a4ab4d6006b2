/*
 * Derives one fur layer's dot count, dot colour and ground grey from its place among the layers,
 * then stamps those dots into an RGBA buffer at positions drawn from a generator seeded with the
 * dot count.
 */
#include "bench/fur_layers.h"

#include <cstring>

FurLayerParams furLayerParams(int32_t layer, int32_t layerCount, int32_t strandCount)
{
    FurLayerParams params{};
    // Layer 5 of 10: b = 0.5, so 175000 of 350000 dots, grey and alpha 127, fill 0.5. A layer
    // count of 0 gives layer 0's values.
    const float t = layerCount > 0 ? float(layer) / float(layerCount) : 0.0f;
    const float b = 1.0f - t;
    const float d = 1.0f - b;
    params.dots = int32_t(double(strandCount) * double(b));
    if (params.dots < 0)
        params.dots = 0;
    const float grey = 255.0f * d;
    const float alpha = 255.0f * b;
    params.grey = uint8_t(int32_t(grey));
    params.alpha = uint8_t(int32_t(alpha));
    params.fill = d >= 0.3f ? d : 0.3f;
    return params;
}

void writeFurLayerDots(uint8_t* pixels, int32_t size, const FurLayerParams& params)
{
    if (!pixels || size <= 0)
        return;
    const uint8_t dot[4] = {params.grey, params.grey, params.grey, params.alpha};
    StrandGenerator generator(uint32_t(params.dots));
    for (int32_t i = 0; i < params.dots; ++i) {
        const int32_t column = strandCoordinate(generator.draw(), size);
        const int32_t row = strandCoordinate(generator.draw(), size);
        std::memcpy(pixels + (size_t(row) * size_t(size) + size_t(column)) * 4, dot, 4);
    }
}
