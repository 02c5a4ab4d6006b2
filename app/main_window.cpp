#include "app/main_window.h"

#include "app/instances.h"
#include "engine/ov_trace_mgr.h"
#include "platform/display_modes.h"
#include "platform/queued_call.h"
#include "platform/screen_watch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

// The GL surface inside the main window. Keys typed while it has focus go to
// the main window like any other.
class RenderSurface final : public Orvane_nsp::ovWindowSurface {
public:
    RenderSurface(const QSurfaceFormat& format, MainWindow* owner) : ovWindowSurface(format), owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* event) override { owner_->handleKey(event->key()); }

private:
    MainWindow* owner_;
};

MainWindow::MainWindow(Kind kind, int width, int height, bool withMenu, int msaa, bool gl3Context)
{
    setWindowTitle("Tuftrun");
    setAttribute(Qt::WA_QuitOnClose, false);
    surface_ = new RenderSurface(Orvane_nsp::ovSurfaceFormat(32, 24, 8, msaa, gl3Context), this);
    QWidget* container = QWidget::createWindowContainer(surface_, this);
    container->setFixedSize(width, height);
    container->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(container);
    setStyleSheet("QMainWindow { background: black; }");

    if (kind == Kind::Windowed && withMenu) {
        QMenu* file = menuBar()->addMenu("&File");
        file->addAction("E&xit", this, [this] { runCommand(CommandExit); });
        QMenu* help = menuBar()->addMenu("&Help");
        help->addAction("&About ...", this, [this] { runCommand(CommandAbout); });
    }
    if (kind == Kind::Fullscreen) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setCursor(Qt::BlankCursor);
        surface_->setCursor(Qt::BlankCursor);
    }
    // Moved, minimised, never resized.
    adjustSize();
    setFixedSize(sizeHint());

    // Any change of the desktop counts: a screen resized or moved, added or
    // removed, or another one made primary.
    screenWatch_ = std::make_unique<platform::ScreenWatch>([this] { onDesktopChanged(); });
}

void MainWindow::onDesktopChanged()
{
    if (abortConditionsHold()) {
        abortReason.minimized.store(1);
        abortRun(abortReason.desktop_changed, QuitCause::DisplayChanged);
    }
}

MainWindow::~MainWindow() = default;

Orvane_nsp::ovWindowSurface* MainWindow::renderSurface() const { return surface_; }

void MainWindow::requestQuit(QuitCause cause)
{
    if (quitCause_ == QuitCause::None)
        quitCause_ = cause;
    QCoreApplication::exit(0);
}

bool MainWindow::waitUntilExposed(int timeoutMs)
{
    // Asleep in the event loop until something happens; the timer wakes it
    // at the deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!surface_->isExposedForRendering() && !quitRequested() && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return surface_->isExposedForRendering();
}

bool MainWindow::abortConditionsHold() const
{
    return runSettings.contestModeAsked() && runStats.rendering.load() && runSettings.isBenchmarking();
}

void MainWindow::abortRun(std::atomic<int>& reason, QuitCause cause)
{
    reason.store(1);
    requestQuit(cause);
}

void MainWindow::handleKey(int key)
{
    if (key == Qt::Key_Escape)
        requestQuit(QuitCause::Escape);
    else if (key == Qt::Key_F9 && runSettings.isStabilityTest() && requestScreenshot)
        requestScreenshot();
}

void MainWindow::runCommand(int command)
{
    if (command == CommandExit)
        requestQuit(QuitCause::MenuExit);
    else if (command == CommandAbout && showAboutDialog)
        showAboutDialog(this);
}

// Closing ends the event loop; the window itself stays until the rendering
// thread has stopped drawing into it.
void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    requestQuit(QuitCause::WindowClosed);
}

void MainWindow::keyPressEvent(QKeyEvent* event) { handleKey(event->key()); }

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (abortConditionsHold())
        abortRun(abortReason.moved, QuitCause::Moved);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && abortConditionsHold())
        abortRun(abortReason.minimized, QuitCause::Minimized);
}

namespace {
bool isCreated(MainWindow& window)
{
    return window.winId() != 0 && window.renderSurface()->handle() != nullptr;
}
} // namespace

std::unique_ptr<MainWindow> createWindowedWindow()
{
    auto window = std::make_unique<MainWindow>(MainWindow::Kind::Windowed, runSettings.width, runSettings.height,
                                               runSettings.menu_bar, runSettings.msaa, runSettings.gl3_context);
    QPoint origin = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().topLeft() : QPoint();
    window->move(origin);
    window->show();
    if (!isCreated(*window))
        return nullptr;
    return window;
}

std::unique_ptr<MainWindow> createFullscreenWindow(bool& displayModeChanged)
{
    // Where the display cannot switch (Wayland always, an X server that
    // refuses the mode), the window covers the output at its own size and the
    // run's frame is scaled to it.
    int windowWidth = runSettings.width, windowHeight = runSettings.height;
    runSettings.fullscreen_scaled = false;
    if (platform::displayModes().switchTo(runSettings.width, runSettings.height)) {
        displayModeChanged = true;
    } else {
        const std::optional<platform::DisplayMode> output = platform::displayModes().current();
        if (!output || output->width <= 0 || output->height <= 0)
            return nullptr;
        windowWidth = output->width;
        windowHeight = output->height;
        runSettings.fullscreen_scaled = true;
        Orvane_nsp::ovTraceMgr::getInstance()->logTrace(
            Orvane_nsp::OV_TRACE_LEVEL::Info,
            "full screen: the display cannot switch to %dx%d; the run renders at %dx%d, scaled to %dx%d",
            runSettings.width, runSettings.height, runSettings.width, runSettings.height, windowWidth, windowHeight);
    }
    auto window = std::make_unique<MainWindow>(MainWindow::Kind::Fullscreen, windowWidth, windowHeight, false,
                                               runSettings.msaa, runSettings.gl3_context);
    window->renderSurface()->setScaledFrame(runSettings.fullscreen_scaled);
    int screenWidth = windowWidth, screenHeight = windowHeight;
    if (auto mode = platform::displayModes().current()) {
        screenWidth = mode->width;
        screenHeight = mode->height;
    }
    const QSize outer = window->size();
    window->move((screenWidth - outer.width()) >> 1, (screenHeight - outer.height()) >> 1);
    window->show();
    window->raise();
    window->activateWindow();
    if (!isCreated(*window))
        return nullptr;
    return window;
}

void* QueuedMainWindowLink::renderSurface() { return surface_; }

void QueuedMainWindowLink::setTitle(const std::string& title)
{
    platform::postCall(window_, [window = window_, text = QString::fromStdString(title)] {
        if (window)
            window->setWindowTitle(text);
    });
}

// The end step asks every frame until the main thread reacts; one request in
// flight is enough.
void QueuedMainWindowLink::postClose()
{
    if (closePosted_.exchange(true))
        return;
    platform::postCall(window_, [window = window_] {
        if (window)
            window->closeForRunEnd();
    });
}

void QueuedMainWindowLink::repaint()
{
    platform::postCall(window_, [window = window_] {
        if (window)
            window->update();
    });
}

void QueuedMainWindowLink::restoreDisplayMode()
{
    platform::postCall(window_, [window = window_] {
        if (window)
            window->unsetCursor();
    });
    // Direct, not queued, so that the desktop is back as soon as the build
    // has failed. Safe from this thread: the display modes serialise their
    // calls under a lock of their own, and a restore happens once (the GUI
    // thread's guard later finds nothing left to restore). The run settings
    // stay as they are: they are final once this thread runs, and nothing
    // after a failed build reads `fullscreen` again.
    platform::displayModes().restore();
}
