#pragma once
#include "app/main_window.h"
#include "bench/render_loop.h"

#include <QOffscreenSurface>

#include <atomic>

// What stands in for the main window in a run without any window
// ("/offscreen"): the toolkit surface the engine's EGL context is made current
// with, the run's end requests and the event loop's end. No window is made.
class OffscreenTarget {
public:
    using QuitCause = MainWindow::QuitCause;

    // `msaa` and `gl3Context` as for a window: the surface gets the format the
    // run's context is asked for.
    OffscreenTarget(int msaa, bool gl3Context);
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool valid() const { return surface_.isValid(); }
    QOffscreenSurface* surface() { return &surface_; }
    // Ends the event loop; the first request counts, and one made before the
    // loop runs still ends it at once. Main thread only.
    void requestQuit(QuitCause cause);
    bool quitRequested() const { return quitCause_ != QuitCause::None; }
    QuitCause quitCause() const { return quitCause_; }

private:
    QOffscreenSurface surface_;
    QuitCause quitCause_ = QuitCause::None;
};

// The rendering thread's way to the off-screen target: the run's end is
// queued to the main thread; titles, repaints and display modes have nothing
// to act on.
class OffscreenLink final : public MainWindowLink {
public:
    explicit OffscreenLink(OffscreenTarget& target) : target_(target) {}
    void* renderSurface() override { return target_.surface(); }
    void setTitle(const std::string&) override {}
    void postClose() override;
    void repaint() override {}
    void restoreDisplayMode() override {}

private:
    OffscreenTarget& target_;
    std::atomic<bool> closePosted_{false};
};
