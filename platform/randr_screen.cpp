/*
 * Implements RandrScreen over an Xlib connection of its own. The queries read the root window's
 * geometry and the server's current RandR resources, and turn CRTC and output records into the
 * plain structs of randr_screen.h. The two setters send their request under an ErrorTrap, so an X
 * error that the server reports later still becomes a false return. Resource lists are fetched
 * anew on every call and freed by unique_ptr deleters. openXlibRandrScreen opens the connection
 * and hands it to the screen object, which closes it on destruction.
 */
#include "platform/randr_screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

// Xlib reports a refused request through the process-wide error handler, and
// the toolkit's handler drops it silently. While one of our requests runs, a
// handler of our own notes the error so that the refusal reaches the caller.
class ErrorTrap {
public:
    // Members initialize in declaration order, so lock_ takes the process-wide mutex before any X
    // call. The first XSync delivers errors from earlier requests to the previous handler before
    // the flag is cleared and this handler is installed.
    explicit ErrorTrap(Display* display) : display_(display), lock_(mutex())
    {
        XSync(display_, False);
        trapped() = false;
        previous_ = XSetErrorHandler(&ErrorTrap::note);
    }
    // The body runs before lock_ is destroyed, so the previous handler is back in place before
    // another thread can install its own.
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server's answers; true when none of them was an error.
    bool succeeded()
    {
        // XSync returns only after the server has answered every request sent so far, so an error
        // for the guarded request has already reached note.
        XSync(display_, False);
        return !trapped();
    }

private:
    // Records only that some error arrived; its request and error code are not kept.
    static int note(Display*, XErrorEvent*)
    {
        trapped() = true;
        return 0;
    }
    static bool& trapped()
    {
        // One flag is shared by every trap; the static mutex lets only one trap at a time, in any
        // thread, set and read it.
        static bool flag = false;
        return flag;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    Display* display_;
    std::lock_guard<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
};

struct ResourcesDeleter {
    void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputInfoDeleter {
    void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct CrtcInfoDeleter {
    void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputInfoDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcInfoDeleter>;

class XlibRandrScreen final : public RandrScreen {
public:
    explicit XlibRandrScreen(Display* display) : display_(display) {}
    ~XlibRandrScreen() override { XCloseDisplay(display_); }
    XlibRandrScreen(const XlibRandrScreen&) = delete;
    XlibRandrScreen& operator=(const XlibRandrScreen&) = delete;

    // DisplayWidth and DisplayHeight hold the size the connection was opened
    // with; the root window's geometry is what the server has now.
    std::optional<RandrScreenSize> screenSize() override
    {
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border, &depth))
            return std::nullopt;
        // The physical size keeps the density the connection started with.
        const int screen = DefaultScreen(display_);
        const int startWidth = std::max(1, DisplayWidth(display_, screen));
        const int startHeight = std::max(1, DisplayHeight(display_, screen));
        // The millimetres scale with the pixels against the starting size. For example, a
        // connection opened at 1920 px and 508 mm, with the screen now 3840 px wide, reports 1016
        // mm. The long product avoids int overflow, and max(1, …) keeps the divisor from being
        // zero.
        return RandrScreenSize{int(width), int(height), int(long(DisplayWidthMM(display_, screen)) * int(width) / startWidth),
                               int(long(DisplayHeightMM(display_, screen)) * int(height) / startHeight)};
    }

    std::vector<RandrCrtc> activeCrtcs() override
    {
        std::vector<RandrCrtc> crtcs;
        Resources resources = currentResources();
        if (!resources)
            return crtcs;
        for (int i = 0; i < resources->ncrtc; ++i) {
            CrtcInfo info(XRRGetCrtcInfo(display_, resources.get(), resources->crtcs[i]));
            // A CRTC with no mode is off and left out. info is freed at the end of each iteration.
            if (!info || info->mode == None)
                continue;
            RandrCrtc crtc{resources->crtcs[i], info->x, info->y, int(info->width), int(info->height), info->mode,
                           unsigned(info->rotation), {}};
            crtc.outputs.assign(info->outputs, info->outputs + info->noutput);
            crtcs.push_back(std::move(crtc));
        }
        return crtcs;
    }

    std::optional<RandrOutput> primaryOutput() override
    {
        Resources resources = currentResources();
        if (!resources)
            return std::nullopt;
        const RROutput primary = XRRGetOutputPrimary(display_, DefaultRootWindow(display_));
        // The first pass tries only the primary output. The second takes the first lit output in
        // the server's order, which may try the primary once more without harm.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < resources->noutput; ++i) {
                if (pass == 0 && resources->outputs[i] != primary)
                    continue;
                if (auto output = litOutput(resources.get(), resources->outputs[i]))
                    return output;
            }
        }
        return std::nullopt;
    }

    bool setScreenSize(const RandrScreenSize& size) override
    {
        ErrorTrap trap(display_);
        // XRRSetScreenSize returns no status, so a refusal can only be seen through the trap.
        XRRSetScreenSize(display_, DefaultRootWindow(display_), size.width, size.height, size.widthMm, size.heightMm);
        return trap.succeeded();
    }

    bool setCrtc(const RandrCrtc& crtc) override
    {
        Resources resources = currentResources();
        if (!resources)
            return false;
        // Copied into a vector of RROutput because XRRSetCrtcConfig takes a non-const pointer of
        // that type.
        std::vector<RROutput> outputs(crtc.outputs.begin(), crtc.outputs.end());
        ErrorTrap trap(display_);
        // Success needs both no trapped X error and the server's RRSetConfigSuccess status.
        const Status status =
            XRRSetCrtcConfig(display_, resources.get(), crtc.id, CurrentTime, crtc.x, crtc.y, crtc.mode,
                             Rotation(crtc.rotation), outputs.data(), int(outputs.size()));
        return trap.succeeded() && status == RRSetConfigSuccess;
    }

private:
    // The server's present configuration without probing the outputs (a
    // probe can take long on real hardware). A server that has never been
    // probed knows no outputs yet; it is probed then, once.
    Resources currentResources()
    {
        Resources resources(XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_)));
        // probed_ makes the slow full probe happen at most once per object, even when it still
        // finds no outputs.
        if ((resources && resources->noutput > 0) || probed_)
            return resources;
        probed_ = true;
        return Resources(XRRGetScreenResources(display_, DefaultRootWindow(display_)));
    }

    std::optional<RandrOutput> litOutput(XRRScreenResources* resources, RROutput id)
    {
        OutputInfo info(XRRGetOutputInfo(display_, resources, id));
        // Only an output that is connected and driven by a CRTC counts as lit.
        if (!info || info->connection != RR_Connected || info->crtc == None)
            return std::nullopt;
        RandrOutput output{id, info->crtc, {}};
        for (int i = 0; i < info->nmode; ++i) {
            for (int m = 0; m < resources->nmode; ++m) {
                const XRRModeInfo& mode = resources->modes[m];
                if (mode.id != info->modes[i])
                    continue;
                // The refresh rate is the dot clock over the total pixels per frame. For example,
                // 148500000 / (2200 × 1125) gives 60 Hz; a mode with a zero total gets 0.
                const double rate = mode.hTotal && mode.vTotal
                                        ? double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal))
                                        : 0.0;
                output.modes.push_back({mode.id, int(mode.width), int(mode.height), rate});
            }
        }
        return output;
    }

    Display* display_;
    bool probed_ = false;
};

} // namespace

std::unique_ptr<RandrScreen> openXlibRandrScreen()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0;
    // Without the RandR extension nothing here can work, so the connection is closed and no screen
    // is returned.
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<XlibRandrScreen>(display);
}

} // namespace platform
