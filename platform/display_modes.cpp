#include "platform/display_modes.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// One X connection of our own, guarded: the rendering thread's desktop watch
// and the main thread may ask at the same time, and Xlib is not thread-safe.
class XrandrDisplayModes final : public DisplayModes {
public:
    explicit XrandrDisplayModes(Display* display) : display_(display) {}
    ~XrandrDisplayModes() override
    {
        restore();
        XCloseDisplay(display_);
    }

    std::optional<DisplayMode> current() override
    {
        std::lock_guard lock(mutex_);
        auto output = primaryOutput();
        if (!output)
            return screenSize();
        return output->mode;
    }

    bool switchTo(int width, int height) override
    {
        std::lock_guard lock(mutex_);
        auto output = primaryOutput();
        if (!output) {
            auto size = screenSize();
            return size && size->width == width && size->height == height;
        }
        if (output->mode.width == width && output->mode.height == height)
            return true;
        RRMode target = findMode(*output, width, height);
        if (target == None)
            return false;
        if (!saved_)
            saved_ = *output;
        return applyMode(*output, target, width, height);
    }

    void restore() override
    {
        std::lock_guard lock(mutex_);
        if (!saved_)
            return;
        auto output = primaryOutput();
        if (output && output->modeId != saved_->modeId)
            applyMode(*output, saved_->modeId, saved_->mode.width, saved_->mode.height);
        saved_.reset();
    }

private:
    struct OutputState {
        RROutput output = None;
        RRCrtc crtc = None;
        RRMode modeId = None;
        DisplayMode mode;
    };

    std::optional<DisplayMode> screenSize()
    {
        int screen = DefaultScreen(display_);
        return DisplayMode{DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
    }

    std::optional<OutputState> primaryOutput()
    {
        Window root = DefaultRootWindow(display_);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root);
        if (!resources)
            return std::nullopt;
        std::optional<OutputState> found;
        RROutput primary = XRRGetOutputPrimary(display_, root);
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (int i = 0; i < resources->noutput && !found; ++i) {
                RROutput candidate = resources->outputs[i];
                if (pass == 0 && candidate != primary)
                    continue;
                found = describeOutput(resources, candidate);
            }
        }
        XRRFreeScreenResources(resources);
        return found;
    }

    std::optional<OutputState> describeOutput(XRRScreenResources* resources, RROutput output)
    {
        XRROutputInfo* info = XRRGetOutputInfo(display_, resources, output);
        if (!info)
            return std::nullopt;
        std::optional<OutputState> state;
        if (info->connection == RR_Connected && info->crtc != None) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, info->crtc)) {
                state = OutputState{output, info->crtc, crtc->mode, {int(crtc->width), int(crtc->height)}};
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
        return state;
    }

    RRMode findMode(const OutputState& state, int width, int height)
    {
        Window root = DefaultRootWindow(display_);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root);
        if (!resources)
            return None;
        RRMode best = None;
        double bestRate = -1.0;
        if (XRROutputInfo* info = XRRGetOutputInfo(display_, resources, state.output)) {
            for (int i = 0; i < info->nmode; ++i) {
                for (int m = 0; m < resources->nmode; ++m) {
                    const XRRModeInfo& mode = resources->modes[m];
                    if (mode.id != info->modes[i] || int(mode.width) != width || int(mode.height) != height)
                        continue;
                    double rate = mode.hTotal && mode.vTotal ? double(mode.dotClock) / (double(mode.hTotal) * mode.vTotal) : 0.0;
                    if (rate > bestRate) {
                        bestRate = rate;
                        best = mode.id;
                    }
                }
            }
            XRRFreeOutputInfo(info);
        }
        XRRFreeScreenResources(resources);
        return best;
    }

    bool applyMode(const OutputState& state, RRMode mode, int width, int height)
    {
        Window root = DefaultRootWindow(display_);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root);
        if (!resources)
            return false;
        bool ok = false;
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, state.crtc)) {
            int screen = DefaultScreen(display_);
            // The screen must be large enough for the new mode before the CRTC
            // takes it.
            if (width > DisplayWidth(display_, screen) || height > DisplayHeight(display_, screen)) {
                int mmWidth = DisplayWidthMM(display_, screen) * width / std::max(1, DisplayWidth(display_, screen));
                int mmHeight = DisplayHeightMM(display_, screen) * height / std::max(1, DisplayHeight(display_, screen));
                XRRSetScreenSize(display_, root, width, height, mmWidth, mmHeight);
            }
            RROutput output = state.output;
            ok = XRRSetCrtcConfig(display_, resources, state.crtc, CurrentTime, crtc->x, crtc->y, mode,
                                  crtc->rotation, &output, 1) == RRSetConfigSuccess;
            XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(resources);
        XSync(display_, False);
        return ok;
    }

    Display* display_;
    std::mutex mutex_;
    std::optional<OutputState> saved_;
};

// Without X we can only report what the toolkit sees; switching is refused
// unless nothing needs to change.
class ToolkitDisplayModes final : public DisplayModes {
public:
    std::optional<DisplayMode> current() override
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        QSize size = screen->size() * screen->devicePixelRatio();
        return DisplayMode{size.width(), size.height()};
    }
    bool switchTo(int width, int height) override
    {
        auto mode = current();
        return mode && mode->width == width && mode->height == height;
    }
    void restore() override {}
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
        if (Display* display = XOpenDisplay(nullptr)) {
            int eventBase = 0, errorBase = 0;
            if (XRRQueryExtension(display, &eventBase, &errorBase))
                return std::make_unique<XrandrDisplayModes>(display);
            XCloseDisplay(display);
        }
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

bool displayAvailable()
{
    if (otherQtPlatformChosen())
        return true;
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        if (Display* connection = XOpenDisplay(nullptr)) {
            XCloseDisplay(connection);
            return true;
        }
        return false;
    }
    if (platformName && *platformName)
        return false; // xcb asked for, no DISPLAY
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

} // namespace platform
