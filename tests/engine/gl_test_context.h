/*
 * Sets up an engine renderer that draws into an offscreen 64 x 64 framebuffer for GL tests, and
 * reads pixels back from it. The constructor starts the engine, builds a surface and context in
 * the engine's format and makes them current, then initialises the renderer, binds the framebuffer
 * object and sizes the target and viewport to it. Any failed step leaves ready() false.
 */
#pragma once
// An OpenGL 2.x compatibility context on a private Xvfb for engine tests, with
// a 64 x 64 framebuffer object to draw into and read back.
#include "engine/orvane.h"
#include "tests/support/gui_on_xvfb.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_2_0>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

class GlTestContext {
public:
    static constexpr int size = 64;

    GlTestContext() : gui_(320, 240)
    {
        if (!gui_.running())
            return;
        Orvane_nsp::Orvane::getInstance()->startup(nullptr);
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(Orvane_nsp::ovSurfaceFormat(32, 24, 8, 0, false));
        surface_->create();
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(surface_->format());
        // The context must be current before initRenderer and the framebuffer object are created,
        // since both issue GL calls.
        if (!context_->create() || !context_->makeCurrent(surface_.get()))
            return;
        renderer()->initRenderer();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, size, format);
        fbo_->bind();
        renderer()->setTargetSize(size, size);
        renderer()->setViewport(0, 0, size, size);
        ready_ = renderer()->gl() != nullptr;
    }

    ~GlTestContext()
    {
        // The framebuffer object is freed while its context is still current.
        fbo_.reset();
        if (context_)
            context_->doneCurrent();
        Orvane_nsp::Orvane::getInstance()->shutdown(nullptr);
    }

    bool ready() const { return ready_; }
    Orvane_nsp::ovRenderer* renderer() const { return Orvane_nsp::ovRenderer::m_pInstance; }
    QOpenGLFunctions_2_0* gl() const { return renderer()->gl(); }

    // The pixel at (x, y) from the top-left corner, as RGBA bytes.
    std::array<uint8_t, 4> pixel(int x, int y) const
    {
        std::array<uint8_t, 4> rgba{};
        // GL counts rows from the bottom, so y is flipped: y = 0 reads row 63.
        gl()->glReadPixels(x, size - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

private:
    testsupport::GuiOnXvfb gui_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    bool ready_ = false;
};
