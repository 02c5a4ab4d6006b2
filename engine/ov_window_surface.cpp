#include "engine/ov_window_surface.h"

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
    const int channel = colorBits >= 32 ? 8 : colorBits >= 24 ? 8 : 5;
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(colorBits == 16 ? 6 : channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(colorBits >= 32 ? 8 : 0);
    format.setDepthBufferSize(depthBits);
    format.setStencilBufferSize(stencilBits);
    format.setSamples(msaaSamples > 0 ? msaaSamples : 0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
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
    exposed_.store(isExposed(), std::memory_order_relaxed);
    QWindow::exposeEvent(event);
}

void ovWindowSurface::resizeEvent(QResizeEvent* event)
{
    notePixelSize();
    QWindow::resizeEvent(event);
}

void ovWindowSurface::notePixelSize()
{
    const qreal ratio = devicePixelRatio();
    pixelWidth_.store(int(width() * ratio + 0.5), std::memory_order_relaxed);
    pixelHeight_.store(int(height() * ratio + 0.5), std::memory_order_relaxed);
}

} // namespace Orvane_nsp
