#include "platform/display_modes.h"

#include "platform/display_connection.h"
#include "platform/randr_display_modes.h"
#include "platform/screen_watch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <cstdlib>
#include <mutex>
#include <string_view>

namespace platform {
namespace {

bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

// Without X we can only report what the toolkit sees; switching is refused
// unless nothing needs to change. Qt's screen objects belong to the GUI
// thread, so they are read there only: on each call made there and whenever
// the screens change; other threads get the last size read.
class ToolkitDisplayModes final : public DisplayModes {
public:
    ToolkitDisplayModes()
    {
        if (onGuiThread())
            current();
    }
    std::optional<DisplayMode> current() override
    {
        if (onGuiThread()) {
            if (!watch_)
                watch_ = std::make_unique<ScreenWatch>([this] { readPrimaryScreen(); });
            readPrimaryScreen();
        }
        std::lock_guard lock(mutex_);
        return primary_;
    }
    bool switchTo(int width, int height) override
    {
        auto mode = current();
        return mode && mode->width == width && mode->height == height;
    }
    void restore() override {}

private:
    void readPrimaryScreen()
    {
        std::optional<DisplayMode> mode;
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QSize size = screen->size() * screen->devicePixelRatio();
            mode = DisplayMode{size.width(), size.height()};
        }
        std::lock_guard lock(mutex_);
        primary_ = mode;
    }

    std::mutex mutex_;
    std::optional<DisplayMode> primary_;
    std::unique_ptr<ScreenWatch> watch_; // GUI thread only
};

// QT_QPA_PLATFORM names a platform other than X11 (offscreen, wayland, ...).
bool otherQtPlatformChosen()
{
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    return platformName && *platformName && std::string_view(platformName).substr(0, 3) != "xcb";
}

bool isX11Session()
{
    if (otherQtPlatformChosen())
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::unique_ptr<DisplayModes>& instance()
{
    static std::unique_ptr<DisplayModes> modes;
    return modes;
}

} // namespace

std::unique_ptr<DisplayModes> createDisplayModes()
{
    if (isX11Session()) {
        if (auto screen = openXlibRandrScreen())
            return std::make_unique<RandrDisplayModes>(std::move(screen));
    }
    return std::make_unique<ToolkitDisplayModes>();
}

DisplayModes& displayModes()
{
    auto& modes = instance();
    if (!modes)
        modes = createDisplayModes();
    return *modes;
}

void setDisplayModes(std::unique_ptr<DisplayModes> modes) { instance() = std::move(modes); }

bool displayAvailable() { return connectToDisplay() != nullptr; }

} // namespace platform
