#pragma once
#include "platform/display_modes.h"
#include "platform/randr_screen.h"

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// Display modes through RandR: the primary output's mode is read, switched
// and restored; the X screen is grown so that every CRTC fits while a mode is
// switched, and given back its old size on restore.
class RandrDisplayModes final : public DisplayModes {
public:
    explicit RandrDisplayModes(std::unique_ptr<RandrScreen> screen);
    ~RandrDisplayModes() override;
    RandrDisplayModes(const RandrDisplayModes&) = delete;
    RandrDisplayModes& operator=(const RandrDisplayModes&) = delete;

    std::optional<DisplayMode> current() override;
    bool switchTo(int width, int height) override;
    void restore() override;

private:
    // The primary CRTC and the screen as they were before the first switch.
    struct Saved {
        RandrCrtc crtc;
        RandrScreenSize screen;
    };

    // Gives a CRTC its new mode (`wanted` holds the area it will cover),
    // growing the screen first where the CRTCs would not fit.
    bool placeCrtc(const RandrCrtc& wanted);

    std::unique_ptr<RandrScreen> screen_;
    // The rendering thread's desktop watch and the GUI thread may ask at the
    // same time, and one X connection is not to be used by two at once.
    std::mutex mutex_;
    std::optional<Saved> saved_;
};

} // namespace platform
