/*
 * Keeps textures as pixel buffers in system memory and hands them to OpenGL late. Writes and
 * settings only mark the texture; bind then creates the GL texture, sends changed wrap and filter
 * parameters and uploads dirty pixels. ovTextureMgr owns every texture it makes and returns plain
 * pointers, which stay valid until clear. Pictures from memory or from files are decoded with Qt,
 * and every picture path ends in adoptPicture, which converts them to RGBA bytes.
 */
#include "engine/ov_texture.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_renderer.h"
#include "engine/ov_test_hooks.h"
#include "engine/ov_trace_mgr.h"
#include "platform/regular_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>

#include <algorithm>
#include <cstring>

namespace Orvane_nsp {

namespace {
// Clamps to 0..1 and rounds to nearest: 0.5 gives 128, and 1.2 gives 255.
uint8_t toByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }
template <typename Enum> unsigned glFor(Enum value, unsigned fallback)
{
    // The fallback stays in place unless ovToGl writes a mapped value.
    unsigned gl = fallback;
    ovToGl(value, &gl);
    return gl;
}
} // namespace

void ovTextureData::allocate(int width, int height, int bytesPerPixel)
{
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bytesPerPixel;
    // Every byte starts at 0, so a new or reformatted texture holds all-zero pixels until it is
    // written.
    pixels_.assign(size_t(width) * size_t(height) * size_t(bytesPerPixel), 0);
}

void ovTextureData::dropPixels()
{
    pixels_.clear();
    // shrink_to_fit releases the memory, not just the size; getData then returns null.
    pixels_.shrink_to_fit();
}

void ovTextureData::fillWithColor(float red, float green, float blue, float alpha)
{
    if (pixels_.empty())
        return;
    const uint8_t color[4] = {toByte(red), toByte(green), toByte(blue), toByte(alpha)};
    if (bytesPerPixel_ == 4) {
        uint32_t word;
        // Copying the four bytes into one word keeps their memory order R, G, B, A on any byte
        // order, so a single fill writes every pixel.
        std::memcpy(&word, color, 4);
        auto* out = reinterpret_cast<uint32_t*>(pixels_.data());
        std::fill(out, out + pixels_.size() / 4, word);
        return;
    }
    for (size_t i = 0; i < pixels_.size(); i += size_t(bytesPerPixel_))
        std::copy(color, color + bytesPerPixel_, pixels_.begin() + std::ptrdiff_t(i));
}

void ovTextureData::setState(OV_TEX_DATA_STATE state, OV_BOOLEAN on)
{
    if (state == OV_TEX_DATA_STATE::Dirty)
        dirty_ = on != 0;
    else if (state == OV_TEX_DATA_STATE::KeepCopy)
        keepCopy_ = on != 0;
}

bool ovTextureData::getState(OV_TEX_DATA_STATE state) const
{
    if (state == OV_TEX_DATA_STATE::Dirty)
        return dirty_;
    if (state == OV_TEX_DATA_STATE::KeepCopy)
        return keepCopy_;
    return false;
}

ovTexture::ovTexture(std::string name, int width, int height)
    : name_(std::move(name)),
      wrapS_(glFor(OV_TAM::Repeat, 0x2901)),
      wrapT_(glFor(OV_TAM::Repeat, 0x2901)),
      filter_(glFor(OV_TFM::Bilinear, 0x2601))
{
    data_.allocate(width, height, 4);
}

ovTexture::~ovTexture() { releaseGpu(); }

void ovTexture::changePixelFormat(OV_PIXEL_FORMAT format)
{
    // Only RGBA and RGB are taken; any other format, or the current one, leaves the buffer as it
    // is.
    const int bytes = format == OV_PIXEL_FORMAT::RGBA ? 4 : format == OV_PIXEL_FORMAT::RGB ? 3 : 0;
    if (bytes == 0 || format == format_)
        return;
    format_ = format;
    data_.allocate(data_.getWidth(), data_.getHeight(), bytes);
}

void ovTexture::setAddressingMode(OV_TAM mode, OV_TEX_COORD coordinate)
{
    unsigned wrap = 0;
    if (!ovToGl(mode, &wrap))
        return;
    if (coordinate == OV_TEX_COORD::S)
        wrapS_ = wrap;
    else if (coordinate == OV_TEX_COORD::T)
        wrapT_ = wrap;
    parametersChanged_ = true;
}

void ovTexture::setFilteringMode(OV_TFM mode)
{
    if (ovToGl(mode, &filter_))
        parametersChanged_ = true;
}

void ovTexture::bind(OV_RENDER_PASS_TYPE)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    if (!gl)
        return;
    // A name belongs to the context it was made in. When the renderer's context is a different
    // one, a new name is made and all parameters are sent again.
    if (glName_ && owner_ != renderer->context()) {
        glName_ = 0; // its context is gone
        parametersChanged_ = true;
    }
    if (!glName_) {
        owner_ = renderer->context();
        gl->glGenTextures(1, &glName_);
        parametersChanged_ = true;
    }
    renderer->glState().bindTexture(glName_);
    if (parametersChanged_) {
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrapS_));
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrapT_));
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter_));
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter_));
        parametersChanged_ = false;
    }
    // Uploads only when Dirty is set and the buffer still exists. After an upload with KeepCopy
    // off, later binds only bind.
    if (data_.getState(OV_TEX_DATA_STATE::Dirty) && data_.getData()) {
        const GLenum format = data_.getBytesPerPixel() == 4 ? GL_RGBA : GL_RGB;
        // Alignment 1 lets rows of any byte width upload packed: an RGB row of 3 pixels is 9
        // bytes, not a multiple of 4. It is set back to 4, OpenGL's default, for later uploads.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), data_.getWidth(), data_.getHeight(), 0, format,
                         GL_UNSIGNED_BYTE, data_.getData());
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        OV_CHECK_GL(gl);
        data_.setState(OV_TEX_DATA_STATE::Dirty, OV_FALSE);
        if (!data_.getState(OV_TEX_DATA_STATE::KeepCopy))
            data_.dropPixels();
    }
}

void ovTexture::releaseGpu()
{
    // The name is deleted only when its own context is current; otherwise the engine only forgets
    // it. glState forgets it too, so its cached binding does not name a deleted texture.
    if (glName_ && ovContextIsCurrent(owner_) && ovRenderer::m_pInstance && ovRenderer::m_pInstance->gl()) {
        ovRenderer::m_pInstance->gl()->glDeleteTextures(1, &glName_);
        ovRenderer::m_pInstance->glState().forgetTexture(glName_);
    }
    glName_ = 0;
    owner_ = nullptr;
}

ovTexture* ovTextureMgr::createTexture2D(int width, int height)
{
    if (width < 1 || height < 1 || width > maxSize || height > maxSize)
        return nullptr;
    // The texture has an empty name, so getTexture finds it only when asked for "", and then only
    // if it is the first unnamed texture.
    textures_.push_back(std::make_unique<ovTexture>(std::string(), width, height));
    return textures_.back().get();
}

ovTexture* ovTextureMgr::adoptPicture(const char* name, const QImage& decoded)
{
    if (decoded.isNull() || decoded.width() > maxSize || decoded.height() > maxSize) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure,
                                            "createTexture2D: picture \"%s\" could not be decoded", name ? name : "");
        return nullptr;
    }
    // RGBA8888 stores each pixel as bytes R, G, B, A, the order that bind uploads with GL_RGBA.
    const QImage image = decoded.convertToFormat(QImage::Format_RGBA8888);
    auto texture = std::make_unique<ovTexture>(name ? name : "", image.width(), image.height());
    ovTextureData* data = texture->getTexData();
    const size_t rowBytes = size_t(image.width()) * 4;
    // Copied row by row through constScanLine, so the buffer stays packed even if the image's line
    // stride is larger than width times 4.
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(data->getData() + size_t(row) * rowBytes, image.constScanLine(row), rowBytes);
    // A picture is handed over at its first bind and not kept.
    data->setState(OV_TEX_DATA_STATE::KeepCopy, OV_FALSE);
    data->setState(OV_TEX_DATA_STATE::Dirty, OV_TRUE);
    textures_.push_back(std::move(texture));
    return textures_.back().get();
}

ovTexture* ovTextureMgr::createTexture2D(const char* name, const void* data, int size)
{
    if (!data || size <= 0)
        return nullptr;
    if (ovTestHooks::fault("texture", name))
        size = std::min(size, 16); // cut short: the decoder gives up as on a damaged picture
    QImage image;
    // No format is given, so Qt guesses it from the content.
    image.loadFromData(static_cast<const uchar*>(data), size);
    return adoptPicture(name, image);
}

ovTexture* ovTextureMgr::createTexture2D(const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    if (ovTestHooks::fault("texture", fileName))
        return adoptPicture(fileName, QImage());
    // Read by us rather than by Qt, which would block in open on a fifo and
    // read a file of any size before decoding.
    std::vector<char> bytes;
    if (!platform::readRegularFile(fileName, maxPictureFileBytes, bytes)) {
        ovTraceMgr::getInstance()->logTrace(
            OV_TRACE_LEVEL::Failure, "createTexture2D: \"%s\" was not read (missing, not a regular file, or over %zu MiB)",
            fileName, maxPictureFileBytes >> 20);
        return nullptr;
    }
    // fromRawData does not copy; bytes outlives data, device and reader within this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    // The name's suffix is the first guess at the format, the content the next,
    // as when Qt reads the file itself.
    QImageReader reader(&device, QFileInfo(QString::fromLocal8Bit(fileName)).suffix().toLower().toLatin1());
    return adoptPicture(fileName, reader.read());
}

ovTexture* ovTextureMgr::getTexture(const char* name) const
{
    if (!name)
        return nullptr;
    // With duplicate names, the earliest created texture is found.
    for (const auto& texture : textures_)
        if (texture->getName() == name)
            return texture.get();
    return nullptr;
}

void ovTextureMgr::releaseGpuResources()
{
    for (auto& texture : textures_)
        texture->releaseGpu();
}

// Destroying the textures runs releaseGpu in each destructor; every pointer handed out before
// becomes invalid.
void ovTextureMgr::clear() { textures_.clear(); }

} // namespace Orvane_nsp
