#pragma once
#include "bench/render_loop.h"
#include "engine/ov_window_surface.h"

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class RenderSurface;
namespace platform {
class ScreenWatch;
}

// The one window the benchmark renders into: a framed window at the desktop's
// top-left with an optional menu, or a borderless full-screen window. Its
// client area is exactly the run's width x height.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    enum class Kind { Windowed, Fullscreen };
    enum Command { CommandAbout = 104, CommandExit = 105 };
    // What ended the event loop; the first request counts.
    enum class QuitCause {
        None,
        RunEnded,       // the rendering thread closed the window: limit reached or no scene
        Escape,         // the user's key
        WindowClosed,   // the window's close button (or the window manager)
        MenuExit,       // File > Exit
        Signal,         // SIGINT, SIGTERM or SIGHUP
        Moved,          // contest run: the window was moved
        Minimized,      // contest run: the window was minimised
        DisplayChanged, // contest run: the desktop changed
    };

    MainWindow(Kind kind, int width, int height, bool withMenu, int msaa, bool gl3Context);
    ~MainWindow() override;

    Orvane_nsp::ovWindowSurface* renderSurface() const;
    // Ends the event loop; remembered, so that a request made before the loop
    // runs still counts.
    void requestQuit(QuitCause cause);
    bool quitRequested() const { return quitCause_ != QuitCause::None; }
    QuitCause quitCause() const { return quitCause_; }
    // The rendering thread's close: like the user's close request, but told
    // apart, since it is the run's own end.
    void closeForRunEnd() { requestQuit(QuitCause::RunEnded); }
    // Waits (pumping events) until the render surface is on screen, at most
    // `timeoutMs`.
    bool waitUntilExposed(int timeoutMs);

    // Every key press of the window and its render surface comes here.
    void handleKey(int key);
    // Menu commands by number (File/Exit 105, Help/About 104).
    void runCommand(int command);

    // The About dialog; set by the application when it exists.
    std::function<void(QWidget* owner)> showAboutDialog;
    // F9 in a Stability Test asks the scene for a screenshot; set by the
    // application. Must only raise a flag: it runs on the main thread.
    std::function<void()> requestScreenshot;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool abortConditionsHold() const;
    void onDesktopChanged();
    void abortRun(std::atomic<int>& reason, QuitCause cause);

    RenderSurface* surface_ = nullptr;
    QuitCause quitCause_ = QuitCause::None;
    std::unique_ptr<platform::ScreenWatch> screenWatch_;
};

// Creating functions: windowed at the desktop's top-left, or full screen after
// switching the display to width x height. None when the window or the mode
// switch fails; `displayModeChanged` tells whether a switch happened.
std::unique_ptr<MainWindow> createWindowedWindow();
std::unique_ptr<MainWindow> createFullscreenWindow(bool& displayModeChanged);

// The rendering thread's way to the main window. What acts on the window
// (title, close, repaint, cursor) is queued to the GUI thread; renderSurface
// and the display-mode restore are answered directly (see there). Made on
// the GUI thread before the rendering thread starts.
class QueuedMainWindowLink final : public MainWindowLink {
public:
    explicit QueuedMainWindowLink(MainWindow* window)
        : window_(window), surface_(window ? window->renderSurface() : nullptr)
    {
    }
    void* renderSurface() override;
    void setTitle(const std::string& title) override;
    void postClose() override;
    void repaint() override;
    void restoreDisplayMode() override;

private:
    QPointer<MainWindow> window_;
    // Read here, on the GUI thread: the surface is made with the window and
    // outlives the rendering thread, so the rendering thread reads a pointer
    // that never changes and never touches the window's guard.
    void* const surface_;
    std::atomic<bool> closePosted_{false};
};
