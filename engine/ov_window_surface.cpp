/*
 * Builds the OpenGL surface format the engine asks for and the window it renders into. The window
 * records its pixel size and whether it is exposed in atomics, updated from Qt's expose, resize
 * and show events, so the values can be read without touching the window. On Wayland a child
 * window also follows its top-level window's expose events through an event filter.
 */
#include "engine/ov_window_surface.h"

#include <QEvent>
#include <QGuiApplication>

namespace Orvane_nsp {

QSurfaceFormat ovSurfaceFormat(int colorBits, int depthBits, int stencilBits, int msaaSamples, bool gl3Context)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    if (gl3Context)
        format.setVersion(3, 2);
    else
        format.setVersion(2, 0);
    // 16 bits gives 5-6-5, 24 gives 8-8-8 without alpha, and 32 gives 8-8-8-8; anything under 24
    // other than 16 gives 5-5-5.
    const int channel = colorBits >= 32 ? 8 : colorBits >= 24 ? 8 : 5;
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(colorBits == 16 ? 6 : channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(colorBits >= 32 ? 8 : 0);
    format.setDepthBufferSize(depthBits);
    format.setStencilBufferSize(stencilBits);
    format.setSamples(msaaSamples > 0 ? msaaSamples : 0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // 0 asks for no vertical sync, though the driver may still apply another interval.
    format.setSwapInterval(0);
    return format;
}

ovWindowSurface::ovWindowSurface(const QSurfaceFormat& format, QWindow* parent) : QWindow(parent)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(format);
}

void ovWindowSurface::exposeEvent(QExposeEvent* event)
{
    notePixelSize();
    noteExposure();
    QWindow::exposeEvent(event);
}

void ovWindowSurface::showEvent(QShowEvent* event)
{
    QWindow::showEvent(event);
    // Qt 6.4's Wayland client sends the expose event of a configured
    // top-level window to that window alone: a child window never gets one,
    // and without this it would never be presented to.
    if (!QGuiApplication::platformName().startsWith("wayland") || !parent())
        return;
    QWindow* top = parent();
    while (top->parent())
        top = top->parent();
    // Repeated shows move the filter only when the top-level window has changed, so it is never
    // installed twice.
    if (top != watchedTopLevel_) {
        if (watchedTopLevel_)
            watchedTopLevel_->removeEventFilter(this);
        watchedTopLevel_ = top;
        top->installEventFilter(this);
    }
    noteExposure();
}

bool ovWindowSurface::eventFilter(QObject* watched, QEvent* event)
{
    // The top-level window's exposed state is already updated when its
    // expose event is sent.
    if (watched == watchedTopLevel_ && event->type() == QEvent::Expose)
        noteExposure();
    return QWindow::eventFilter(watched, event);
}

void ovWindowSurface::noteExposure()
{
    // A child counts as exposed through its top-level window only while it is itself visible.
    const bool throughTopLevel = watchedTopLevel_ && watchedTopLevel_->isExposed() && isVisible();
    exposed_.store(isExposed() || throughTopLevel, std::memory_order_relaxed);
}

void ovWindowSurface::resizeEvent(QResizeEvent* event)
{
    notePixelSize();
    QWindow::resizeEvent(event);
}

void ovWindowSurface::notePixelSize()
{
    const qreal ratio = devicePixelRatio();
    // Rounded to nearest: a width of 801 at ratio 1.25 gives 1001 pixels.
    pixelWidth_.store(int(width() * ratio + 0.5), std::memory_order_relaxed);
    pixelHeight_.store(int(height() * ratio + 0.5), std::memory_order_relaxed);
}

} // namespace Orvane_nsp
