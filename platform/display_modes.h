#pragma once
#include <memory>
#include <optional>

namespace platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// The primary screen's display mode: read, switch for a full-screen run,
// restore. Safe to call from any thread. Without X the mode comes from the
// GUI toolkit, whose screens are read on the GUI thread only: make the
// instance there, so that other threads have a size to read.
class DisplayModes {
public:
    virtual ~DisplayModes() = default;
    virtual std::optional<DisplayMode> current() = 0;
    // Switches the primary output to a mode of exactly width x height. A request
    // equal to the current mode needs no switch and succeeds; a mode the output
    // does not offer, or a session that cannot switch, is refused.
    virtual bool switchTo(int width, int height) = 0;
    // Back to the mode that was current before the first switch; harmless when
    // nothing was switched.
    virtual void restore() = 0;
};

// XRandR when DISPLAY names an X server (every reading asks the server
// afresh); otherwise a read-only view of the primary screen as the GUI
// toolkit reports it (Wayland, offscreen).
std::unique_ptr<DisplayModes> createDisplayModes();

// The one instance the program uses; tests may put their own in its place.
DisplayModes& displayModes();
void setDisplayModes(std::unique_ptr<DisplayModes> modes);

// True when a GUI session can be opened: an X display that answers, a Wayland
// compositor that answers, or a chosen Qt platform that needs no display
// (see connectToDisplay, which also keeps its connection open).
bool displayAvailable();

} // namespace platform
