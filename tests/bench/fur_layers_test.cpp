#include "bench/fur_textures.h"
#include "bench/fur_layers.h"
#include "engine/orvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace Orvane_nsp;

namespace {

struct LayerRow {
    int layer;
    int32_t dotsNormal;
    int32_t dotsXtreme;
    float fill;
    uint8_t grey;
    uint8_t alpha;
};

// The layer table the textures are defined by.
constexpr LayerRow layerTable[] = {
    {0, 350000, 600000, 0.3f, 0, 255},   {1, 314999, 539999, 0.3f, 25, 229}, {2, 280000, 480000, 0.3f, 50, 204},
    {3, 244999, 419999, 0.3f, 76, 178},  {4, 210000, 360000, 0.4f, 101, 153}, {5, 175000, 300000, 0.5f, 127, 127},
    {6, 139999, 239999, 0.6f, 153, 101}, {7, 105000, 180000, 0.7f, 178, 76},  {8, 69999, 119999, 0.8f, 204, 50},
    {9, 35000, 60000, 0.9f, 229, 25},
};

uint64_t fnv1a(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

uint8_t fillByte(float fill) { return uint8_t(fill * 255.0f + 0.5f); }

} // namespace

TEST(FurLayers, ParametersFollowTheLayerTable)
{
    for (const LayerRow& row : layerTable) {
        SCOPED_TRACE(row.layer);
        const FurLayerParams normal = furLayerParams(row.layer, 10, 350000);
        const FurLayerParams xtreme = furLayerParams(row.layer, 10, 600000);
        EXPECT_EQ(normal.dots, row.dotsNormal);
        EXPECT_EQ(xtreme.dots, row.dotsXtreme);
        EXPECT_EQ(normal.grey, row.grey);
        EXPECT_EQ(normal.alpha, row.alpha);
        EXPECT_EQ(xtreme.grey, row.grey);
        EXPECT_NEAR(normal.fill, row.fill, 1e-6f);
    }
}

TEST(FurLayers, GeneratorIsTheClassicLinearCongruentialSequence)
{
    // Seed 1 gives the well-known sequence of this generator.
    StrandGenerator generator(1);
    const uint32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (uint32_t value : expected)
        EXPECT_EQ(generator.draw(), value);
}

TEST(FurLayers, CoordinateRuleFor512And1024)
{
    for (uint32_t draw = 0; draw < 32768; ++draw) {
        ASSERT_EQ(strandCoordinate(draw, 512), int32_t(draw / 64)) << draw;
        ASSERT_EQ(strandCoordinate(draw, 1024), int32_t(draw / 32)) << draw;
    }
}

// Layer 1 of a 512 texture: the first dots where the generator puts them,
// the pixels no dot reached untouched, and the whole buffer as it has always
// been (its FNV-1a checksum).
TEST(FurLayers, DotsLandWhereTheGeneratorPutsThem)
{
    constexpr int size = 512;
    const FurLayerParams params = furLayerParams(1, 10, 350000);
    std::vector<uint8_t> pixels(size * size * 4, 7);
    writeFurLayerDots(pixels.data(), size, params);
    // Seed 314999 (the dot count): column 201 then row 377 from the first
    // two draws, then (23, 444) and (175, 20).
    for (const auto& [row, column] : {std::pair{377, 201}, std::pair{444, 23}, std::pair{20, 175}}) {
        const uint8_t* pixel = &pixels[size_t(row * size + column) * 4];
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{25, 25, 25, 229}))
            << row << "," << column;
    }
    size_t untouched = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        untouched += pixels[i + 3] == 7 ? 1 : 0;
    EXPECT_EQ(untouched, 78835u);
    EXPECT_EQ(fnv1a(pixels.data(), pixels.size()), 0x80d952c924638d69ull);
}

// The layers made through the engine's texture buffers, as the scene makes them.
class FurTextures : public ::testing::TestWithParam<bool> {};

TEST_P(FurTextures, EveryLayerHoldsGroundAndDotsAndIsAlwaysTheSame)
{
    const bool xtreme = GetParam();
    const FurConstants constants = furConstants(xtreme);
    std::vector<ovTexture*> furTextures(size_t(constants.furTextureCount), nullptr);
    createFurTextures(constants, furTextures); // no OpenGL context: the pixels stay in the buffers

    const int size = xtreme ? 1024 : 512;
    // Checksums of the ten layers (FNV-1a of the bytes): any change to the
    // generator, the coordinate rule or the bytes shows here.
    const uint64_t normalSums[10] = {0xfe0d30ce202b900bull, 0x55af6e5520f2a9f2ull, 0x7bd0f1dbdba2e7f0ull,
                                     0x3d7fc492a69ec9d5ull, 0x2c92e06ebef25145ull, 0x1dc0a4b87c3d5aadull,
                                     0xd2d020376e41a4c5ull, 0xca3da6d1fb575f32ull, 0xed9fd9beb0110f25ull,
                                     0xe983f52dbe2ae975ull};
    const uint64_t xtremeSums[10] = {0xb265f9d798481eb3ull, 0xac86238e6a592895ull, 0xd5c5a4e185ca6555ull,
                                     0x90d4aeb3fc274818ull, 0xd3ded5661298b4e5ull, 0xd52ce9f1c939b829ull,
                                     0xf733f01ab6b94e36ull, 0x7edfe526f698b2b2ull, 0xff1e7ba2137cb725ull,
                                     0xaa5dfc48335dea3dull};
    for (const LayerRow& row : layerTable) {
        SCOPED_TRACE(row.layer);
        ovTexture* texture = furTextures[size_t(row.layer)];
        ASSERT_NE(texture, nullptr);
        ovTextureData* data = texture->getTexData();
        ASSERT_EQ(data->getWidth(), size);
        ASSERT_EQ(data->getBytesPerPixel(), 4);
        ASSERT_NE(data->getData(), nullptr);
        EXPECT_TRUE(data->getState(OV_TEX_DATA_STATE::Dirty)) << "written pixels wait for their upload";
        EXPECT_FALSE(data->getState(OV_TEX_DATA_STATE::KeepCopy));

        const uint8_t* pixels = data->getData();
        const uint8_t ground = fillByte(row.fill);
        size_t dots = 0, groundPixels = 0, other = 0;
        for (size_t i = 0; i < size_t(size) * size_t(size); ++i) {
            const uint8_t* p = pixels + i * 4;
            if (p[0] == row.grey && p[1] == row.grey && p[2] == row.grey && p[3] == row.alpha)
                ++dots;
            else if (p[0] == ground && p[1] == ground && p[2] == ground && p[3] == 0)
                ++groundPixels;
            else
                ++other;
        }
        EXPECT_EQ(other, 0u);
        const int32_t drawn = xtreme ? row.dotsXtreme : row.dotsNormal;
        // Dots that land on each other overwrite: about N (1 - e^(-n/N)) distinct
        // pixels of N, for n uniform draws.
        const double pixelCount = double(size) * double(size);
        const double distinct = pixelCount * (1.0 - std::exp(-double(drawn) / pixelCount));
        EXPECT_LE(dots, size_t(drawn));
        EXPECT_NEAR(double(dots), distinct, distinct * 0.02);
        const uint64_t sum = fnv1a(pixels, data->getSize());
        EXPECT_EQ(sum, (xtreme ? xtremeSums : normalSums)[row.layer]);
    }
}

INSTANTIATE_TEST_SUITE_P(NormalAndXtreme, FurTextures, ::testing::Values(false, true));
