#pragma once
#include "engine/ov_enums.h"
#include "engine/ov_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QOpenGLContext;
class QImage;

namespace Orvane_nsp {

// The pixels of a texture in system memory: rows one after another from row 0,
// `bytesPerPixel` bytes per pixel.
class ovTextureData {
public:
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getBytesPerPixel() const { return bytesPerPixel_; }
    // The writable buffer; none once the pixels have been handed over and no
    // copy is kept (KeepCopy off).
    uint8_t* getData() { return pixels_.empty() ? nullptr : pixels_.data(); }
    size_t getSize() const { return pixels_.size(); }

    // Components 0 to 1, rounded to bytes as OpenGL does.
    void fillWithColor(float red, float green, float blue, float alpha);
    void setState(OV_TEX_DATA_STATE state, OV_BOOLEAN on);
    bool getState(OV_TEX_DATA_STATE state) const;

    // The engine's side.
    void allocate(int width, int height, int bytesPerPixel);
    void dropPixels();

private:
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_ = 4;
    std::vector<uint8_t> pixels_;
    bool dirty_ = false;
    bool keepCopy_ = true;
};

class ovTexture {
public:
    ovTexture(std::string name, int width, int height);
    ~ovTexture();
    ovTexture(const ovTexture&) = delete;
    ovTexture& operator=(const ovTexture&) = delete;

    const std::string& getName() const { return name_; }
    int getWidth() const { return data_.getWidth(); }
    int getHeight() const { return data_.getHeight(); }
    ovTextureData* getTexData() { return &data_; }

    // RGBA: four bytes per pixel (red, green, blue, alpha); RGB: three. The
    // buffer is made anew (cleared) when the size per pixel changes.
    void changePixelFormat(OV_PIXEL_FORMAT format);
    void setAddressingMode(OV_TAM mode, OV_TEX_COORD coordinate);
    void setFilteringMode(OV_TFM mode);

    // Makes the texture current on the active texture unit. Written pixels
    // (data state Dirty) are handed to OpenGL here, and the buffer is let go
    // unless data state KeepCopy keeps it.
    void bind(OV_RENDER_PASS_TYPE pass);
    unsigned glName() const { return glName_; }
    void releaseGpu();

private:
    std::string name_;
    ovTextureData data_;
    OV_PIXEL_FORMAT format_ = OV_PIXEL_FORMAT::RGBA;
    unsigned wrapS_;
    unsigned wrapT_;
    unsigned filter_;
    bool parametersChanged_ = true;
    unsigned glName_ = 0;
    QOpenGLContext* owner_ = nullptr;
};

// Every texture of the engine, by creation.
class ovTextureMgr {
public:
    static ovTextureMgr* getInstance();
    // Largest width or height accepted.
    static constexpr int maxSize = 16384;

    // An empty texture of four bytes per pixel, kept in system memory until
    // written and bound (data state KeepCopy on, Dirty off); none for a size out of range.
    ovTexture* createTexture2D(int width, int height);
    // A picture (JPEG, PNG, ...) in memory, decoded now; none when it does not decode.
    ovTexture* createTexture2D(const char* name, const void* data, int size);
    // Largest picture file read. Effect pictures are a few megabytes; a
    // larger file is not taken into memory at all (Qt's decoders refuse
    // pictures of more than 128 MiB of pixels anyway).
    static constexpr size_t maxPictureFileBytes = size_t(64) << 20;

    // A picture file; none when it cannot be read or decoded, or is not a
    // regular file of at most maxPictureFileBytes (see platform::readRegularFile).
    ovTexture* createTexture2D(const char* fileName);
    ovTexture* getTexture(const char* name) const;

    void releaseGpuResources();
    void clear();

private:
    friend class ovEngineContext; // the one instance lives there
    ovTextureMgr() = default;
    ovTexture* adoptPicture(const char* name, const QImage& image);
    std::vector<std::unique_ptr<ovTexture>> textures_;
};

} // namespace Orvane_nsp
