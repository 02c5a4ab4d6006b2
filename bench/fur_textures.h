#pragma once
#include <cstdint>
#include <vector>

namespace Orvane_nsp {
class ovTexture;
}

// The run constants of the shell fur: normal, or heavier with Xtreme Burning.
struct FurConstants {
    float maxFurLength = 15.0f;    // push-out of the outermost shell
    int32_t shellCount = 100;      // shells drawn per frame
    int32_t furTextureCount = 10;  // layer textures
    int32_t furTextureSize = 512;  // width and height of each layer texture
    int32_t furStrandCount = 350000; // strand dots in the densest layer
};
FurConstants furConstants(bool xtremeBurning);

// Fills `textures` (already sized): one texture of strand dots per layer,
// written straight into the engine's pixel buffers. A layer the engine cannot
// make stays none.
void createFurTextures(const FurConstants& constants, std::vector<Orvane_nsp::ovTexture*>& textures);
// The fur colour picture as a texture, or none.
Orvane_nsp::ovTexture* loadFurColorTexture();
