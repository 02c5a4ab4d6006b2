/*
 * Reads a finished frame back from the window's framebuffer into a caller's RGBA byte vector, and
 * writes such a buffer as a JPEG file. ovFrameCapture holds one armed target. arm records it,
 * readIfArmed fills it at most once at presentation, and take hands it over once, clearing the
 * state. disarm drops the target only when it is the armed one. A failed read disarms the capture,
 * so later presentations do not retry it.
 */
#include "engine/ov_screen_capture.h"

#include "engine/ov_gl_check.h"
#include "engine/orvane.h"
#include "engine/ov_render_window.h"
#include "engine/ov_renderer.h"

#include <QImage>
#include <QImageWriter>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_0>

namespace Orvane_nsp {

// Arming again replaces any earlier target and clears captured_, so a frame that was read but not
// yet taken is forgotten.
void ovFrameCapture::arm(std::vector<uint8_t>* rgba, int width, int height)
{
    target_ = rgba;
    width_ = width;
    height_ = height;
    captured_ = false;
}

void ovFrameCapture::disarm(const std::vector<uint8_t>* rgba)
{
    if (target_ == rgba) {
        target_ = nullptr;
        captured_ = false;
    }
}

void ovFrameCapture::readIfArmed()
{
    if (!target_ || captured_)
        return;
    // captured_ stops a later presentation from overwriting a frame that has not been taken yet.
    captured_ = ovReadWindowBackBuffer(width_, height_, *target_);
    if (!captured_)
        target_ = nullptr;
}

bool ovFrameCapture::take(const std::vector<uint8_t>* rgba)
{
    // Fails for null, for a vector that is not the armed one, or before the read; a success clears
    // both fields, so a second take returns false.
    if (!rgba || target_ != rgba || !captured_)
        return false;
    target_ = nullptr;
    captured_ = false;
    return true;
}

bool ovReadWindowBackBuffer(int width, int height, std::vector<uint8_t>& rgba)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    QOpenGLFunctions* functions = gl ? renderer->context()->functions() : nullptr;
    // The size is computed in size_t so it cannot overflow int: a 1280 x 1024 frame needs 5242880
    // bytes.
    if (!gl || width < 1 || height < 1 || rgba.size() < size_t(width) * size_t(height) * 4)
        return false;
    // The window itself, not a multisampled framebuffer object it may draw
    // into (that one is resolved into the window before this).
    GLint readFramebuffer = 0, readBuffer = 0;
    // The current read framebuffer and read buffer are saved, so the caller's read state comes
    // back after glReadPixels.
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    gl->glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // Off screen, the frame's own framebuffer object stands in for the window.
    const ovRenderWindow* window = Orvane::getInstance()->getCurrentRenderWindow();
    functions->glBindFramebuffer(GL_READ_FRAMEBUFFER, window ? window->frameFramebuffer() : 0);
    gl->glReadBuffer(window ? window->frameReadBuffer() : GL_BACK);
    // An alignment of 4 matches rows of width x 4 bytes, so no padding is expected between rows.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    functions->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    // The read buffer is restored only for the default framebuffer; a framebuffer object keeps its
    // own read buffer.
    if (readFramebuffer == 0)
        gl->glReadBuffer(GLenum(readBuffer));
    OV_CHECK_GL(gl);
    // OpenGL's rows start at the bottom.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> swap(row);
    // Rows are swapped in pairs from the outside in, and an odd height leaves the middle row in
    // place: a height of 5 swaps rows 0 and 4, then 1 and 3.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = rgba.data() + size_t(top) * row;
        uint8_t* b = rgba.data() + size_t(bottom) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    return true;
}

bool ovWriteJpeg(const char* path, int width, int height, const std::vector<uint8_t>& rgba, int quality)
{
    if (!path || width < 1 || height < 1 || rgba.size() < size_t(width) * size_t(height) * 4)
        return false;
    // The QImage wraps rgba's bytes without copying them, with a stride of width x 4.
    const QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
    QImageWriter writer(QString::fromLocal8Bit(path), "jpeg");
    writer.setQuality(quality);
    // The alpha channel has no meaning in a JPEG picture.
    return writer.write(image.convertToFormat(QImage::Format_RGB888));
}

} // namespace Orvane_nsp
