#pragma once
#include <QSurfaceFormat>
#include <QWindow>

#include <atomic>

namespace Orvane_nsp {

// The pixel format the engine renders with: RGBA 8888 (colour bits 32), the
// given depth and stencil bits and multisample count, an OpenGL compatibility
// profile (3.2 when an OpenGL 3 context is asked for, else 2.0), and a swap
// interval of 0 so that vertical sync never paces the frames.
QSurfaceFormat ovSurfaceFormat(int colorBits, int depthBits, int stencilBits, int msaaSamples, bool gl3Context);

// The native window the engine renders into. The application creates and shows
// it on the GUI thread with the format it will later ask createRenderWindow
// for (the X visual is chosen when the window is created); the engine renders
// into it from the rendering thread.
class ovWindowSurface : public QWindow {
    Q_OBJECT
public:
    explicit ovWindowSurface(const QSurfaceFormat& format, QWindow* parent = nullptr);
    // Updated on the GUI thread, read by the rendering thread before presenting.
    // Where the platform sends child windows no expose event of their own
    // (Qt's Wayland client, whose child window is a subsurface shown with its
    // top-level window), the top-level window's exposure stands for this one's.
    bool isExposedForRendering() const { return exposed_.load(std::memory_order_relaxed); }

    // A full-screen window on a display that could not switch to the run's
    // size: the run's frame is drawn at its own size off screen and scaled to
    // this window (the output) with black bars. Set before rendering starts.
    void setScaledFrame(bool scaled) { scaledFrame_.store(scaled, std::memory_order_relaxed); }
    bool scaledFrame() const { return scaledFrame_.load(std::memory_order_relaxed); }
    // The window's size in device pixels, as last exposed or resized.
    int pixelWidth() const { return pixelWidth_.load(std::memory_order_relaxed); }
    int pixelHeight() const { return pixelHeight_.load(std::memory_order_relaxed); }

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notePixelSize();
    void noteExposure();

    // The top-level window whose expose events are watched, on a platform
    // that sends none to child windows; null elsewhere.
    QWindow* watchedTopLevel_ = nullptr;
    std::atomic<bool> exposed_{false};
    std::atomic<bool> scaledFrame_{false};
    std::atomic<int> pixelWidth_{0};
    std::atomic<int> pixelHeight_{0};
};

} // namespace Orvane_nsp
