/*
 * Picks the run's fur constants and builds the layer textures and the fur colour texture.
 * createFurTextures walks the layers densest first. For each one it makes a square RGBA texture,
 * fills its ground with the layer's fill grey at zero alpha, writes the layer's strand dots over
 * it and binds it. loadFurColorTexture makes a texture from the embedded picture with the same
 * repeat and bilinear settings.
 */
#include "bench/fur_textures.h"

#include "bench/assets/embedded_assets.h"
#include "bench/fur_layers.h"
#include "engine/orvane.h"

using namespace Orvane_nsp;

namespace {
constexpr OV_BOOLEAN on = OV_TRUE;
constexpr OV_BOOLEAN off = OV_FALSE;
} // namespace

FurConstants furConstants(bool xtremeBurning)
{
    FurConstants c;
    // Xtreme Burning raises the strand count, the shell count, the texture size and the fur
    // length; the layer count stays 10 either way.
    c.furStrandCount = xtremeBurning ? 600000 : 350000;
    c.shellCount = xtremeBurning ? 120 : 100;
    c.furTextureSize = xtremeBurning ? 1024 : 512;
    c.maxFurLength = xtremeBurning ? 16.0f : 15.0f;
    c.furTextureCount = 10;
    return c;
}

void createFurTextures(const FurConstants& constants, std::vector<ovTexture*>& furTextures)
{
    ovTextureMgr* textures = ovTextureMgr::getInstance();
    // Stops at the shorter of the layer count and the vector, so an undersized vector leaves the
    // upper layers unmade.
    for (int32_t i = 0; i < constants.furTextureCount && size_t(i) < furTextures.size(); ++i) {
        const FurLayerParams params = furLayerParams(i, constants.furTextureCount, constants.furStrandCount);
        ovTexture* texture = textures->createTexture2D(constants.furTextureSize, constants.furTextureSize);
        if (!texture)
            continue;
        // Stored before setup, so a texture whose buffer has another shape is still used, with the
        // engine's own content.
        furTextures[size_t(i)] = texture;
        texture->changePixelFormat(OV_PIXEL_FORMAT::RGBA);
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::S);
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::T);
        texture->setFilteringMode(OV_TFM::Bilinear);
        ovTextureData* data = texture->getTexData();
        // The dots are written into the engine's own buffer; a buffer of any
        // other shape is left as the engine made it.
        if (data && data->getData() && data->getWidth() == constants.furTextureSize &&
            data->getHeight() == constants.furTextureSize && data->getBytesPerPixel() == 4) {
            data->fillWithColor(params.fill, params.fill, params.fill, 0.0f);
            writeFurLayerDots(data->getData(), constants.furTextureSize, params);
        }
        if (data) {
            data->setState(OV_TEX_DATA_STATE::KeepCopy, off);
            data->setState(OV_TEX_DATA_STATE::Dirty, on);
        }
        texture->bind(OV_RENDER_PASS_TYPE::Main);
    }
}

ovTexture* loadFurColorTexture()
{
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D(
        "fur_color_texture", assets::furColorPicture.data, assets::furColorPicture.size);
    if (texture) {
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::S);
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::T);
        texture->setFilteringMode(OV_TFM::Bilinear);
        texture->bind(OV_RENDER_PASS_TYPE::Main);
    }
    return texture;
}
