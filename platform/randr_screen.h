#pragma once
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The X screen as the RandR extension describes it, reduced to what a mode
// switch needs. Ids are the server's XIDs.
using RandrId = unsigned long;

struct RandrScreenSize {
    int width = 0;
    int height = 0;
    int widthMm = 0;
    int heightMm = 0;
    friend bool operator==(const RandrScreenSize&, const RandrScreenSize&) = default;
};

// One CRTC that scans out a part of the screen.
struct RandrCrtc {
    RandrId id = 0;
    int x = 0;
    int y = 0;
    // The area it covers on the screen, rotation already applied.
    int width = 0;
    int height = 0;
    RandrId mode = 0;
    // RandR rotation bits (RR_Rotate_0 = 1, 90 = 2, 180 = 4, 270 = 8, plus
    // reflections).
    unsigned rotation = 1;
    std::vector<RandrId> outputs;
    friend bool operator==(const RandrCrtc&, const RandrCrtc&) = default;
};

struct RandrMode {
    RandrId id = 0;
    int width = 0;
    int height = 0;
    double refreshHz = 0.0;
};

// The output the program runs on: the primary one, else the first lit one.
struct RandrOutput {
    RandrId id = 0;
    RandrId crtc = 0;
    std::vector<RandrMode> modes;
};

// The X calls behind a mode switch. Every query asks the server afresh: the
// screen may change at any time under the program's feet.
class RandrScreen {
public:
    virtual ~RandrScreen() = default;
    virtual std::optional<RandrScreenSize> screenSize() = 0;
    // The CRTCs that are on (they have a mode).
    virtual std::vector<RandrCrtc> activeCrtcs() = 0;
    // The primary output when it is connected and lit, else the first one
    // that is; none when no output is lit.
    virtual std::optional<RandrOutput> primaryOutput() = 0;
    // False when the server refuses, e.g. a size that cuts off a CRTC.
    virtual bool setScreenSize(const RandrScreenSize& size) = 0;
    // False when the server refuses, e.g. a CRTC that would leave the screen.
    virtual bool setCrtc(const RandrCrtc& crtc) = 0;
};

// The X server DISPLAY names, through a connection of its own; none without
// an X server that speaks RandR.
std::unique_ptr<RandrScreen> openXlibRandrScreen();

} // namespace platform
