#include "platform/randr_display_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using platform::RandrCrtc;
using platform::RandrId;
using platform::RandrMode;
using platform::RandrScreenSize;

namespace {

constexpr unsigned rotate0 = 1;
constexpr unsigned rotate90 = 2;

// An X server's RandR as far as mode switching goes, with the server's own
// rules: the screen may not cut off a lit CRTC, and a CRTC may not reach past
// the screen. Every call that changes something is counted.
struct ServerState {
    RandrScreenSize screen;
    std::vector<RandrCrtc> crtcs;
    // The primary output, on the CRTC at `primaryIndex`, and the modes it
    // offers.
    RandrId primaryOutput = 100;
    size_t primaryIndex = 0;
    std::vector<RandrMode> modes;
    bool primaryLit = true;
    bool refuseCrtc = false;
    int screenSizeCalls = 0;
    int crtcCalls = 0;
};

class FakeRandrScreen final : public platform::RandrScreen {
public:
    explicit FakeRandrScreen(ServerState& state) : s(state) {}

    std::optional<RandrScreenSize> screenSize() override { return s.screen; }
    std::vector<RandrCrtc> activeCrtcs() override { return s.crtcs; }
    std::optional<platform::RandrOutput> primaryOutput() override
    {
        if (!s.primaryLit || s.primaryIndex >= s.crtcs.size())
            return std::nullopt;
        return platform::RandrOutput{s.primaryOutput, s.crtcs[s.primaryIndex].id, s.modes};
    }
    bool setScreenSize(const RandrScreenSize& size) override
    {
        ++s.screenSizeCalls;
        for (const RandrCrtc& crtc : s.crtcs)
            if (crtc.x + crtc.width > size.width || crtc.y + crtc.height > size.height)
                return false;
        s.screen = size;
        return true;
    }
    bool setCrtc(const RandrCrtc& wanted) override
    {
        ++s.crtcCalls;
        auto crtc = std::find_if(s.crtcs.begin(), s.crtcs.end(), [&](const RandrCrtc& c) { return c.id == wanted.id; });
        auto mode = std::find_if(s.modes.begin(), s.modes.end(), [&](const RandrMode& m) { return m.id == wanted.mode; });
        if (s.refuseCrtc || crtc == s.crtcs.end() || mode == s.modes.end())
            return false;
        const bool quarterTurn = (wanted.rotation & (2 | 8)) != 0;
        RandrCrtc placed = wanted;
        placed.width = quarterTurn ? mode->height : mode->width;
        placed.height = quarterTurn ? mode->width : mode->height;
        if (placed.x + placed.width > s.screen.width || placed.y + placed.height > s.screen.height)
            return false;
        *crtc = placed;
        return true;
    }

private:
    ServerState& s;
};

// Modes the primary output offers: id 1 is the desktop's.
std::vector<RandrMode> offeredModes()
{
    return {{1, 1280, 1024, 60.0}, {2, 1600, 900, 60.0}, {3, 800, 600, 60.0},
            {4, 1600, 1200, 60.0}, {5, 1600, 1200, 75.0}, {6, 1920, 1080, 60.0}};
}

// One monitor of 1280x1024 on a screen of the same size.
ServerState oneMonitor(unsigned rotation = rotate0)
{
    ServerState s;
    const bool turned = rotation == rotate90;
    s.crtcs = {{10, 0, 0, turned ? 1024 : 1280, turned ? 1280 : 1024, 1, rotation, {100}}};
    s.screen = {s.crtcs[0].width, s.crtcs[0].height, 338, 270};
    s.modes = offeredModes();
    return s;
}

// The primary 1280x1024 monitor with a 1920x1080 one to its right: the
// screen spans both, 3200x1080.
ServerState twoMonitors()
{
    ServerState s = oneMonitor();
    s.crtcs.push_back({11, 1280, 0, 1920, 1080, 77, rotate0, {101}});
    s.screen = {3200, 1080, 846, 285};
    return s;
}

RandrCrtc primaryCrtc(const ServerState& s) { return s.crtcs.front(); }

} // namespace

TEST(RandrDisplayModes, SwitchGrowsTheScreenPerSideAndRestoreGivesEverythingBack)
{
    struct Case {
        const char* name;
        ServerState start;
        int width, height;
        // What the screen must be while the mode is on.
        int screenWidth, screenHeight;
        RandrId mode;
    } cases[] = {
        // Wider but shorter: the screen must keep its height for the CRTC it
        // holds until the switch.
        {"wider_but_shorter", oneMonitor(), 1600, 900, 1600, 1024, 2},
        {"taller_beside_a_second_monitor", twoMonitors(), 1600, 1200, 3200, 1200, 5},
        {"smaller_needs_no_new_screen", oneMonitor(), 800, 600, 1280, 1024, 3},
        {"larger_on_both_sides", oneMonitor(), 1920, 1080, 1920, 1080, 6},
        // A monitor turned on its side covers the mode's height across.
        {"rotated_monitor", oneMonitor(rotate90), 1600, 1200, 1200, 1600, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerState s = c.start;
        const ServerState before = s;
        {
            platform::RandrDisplayModes modes(std::make_unique<FakeRandrScreen>(s));
            ASSERT_TRUE(modes.switchTo(c.width, c.height));
            EXPECT_EQ(primaryCrtc(s).mode, c.mode) << "the fastest mode of the size";
            EXPECT_EQ(s.screen.width, c.screenWidth);
            EXPECT_EQ(s.screen.height, c.screenHeight);
            EXPECT_EQ(modes.current(), (platform::DisplayMode{primaryCrtc(s).width, primaryCrtc(s).height}));
            for (size_t i = 1; i < s.crtcs.size(); ++i)
                EXPECT_EQ(s.crtcs[i], before.crtcs[i]) << "other monitors stay as they were";
            modes.restore();
            EXPECT_EQ(s.crtcs, before.crtcs);
            EXPECT_EQ(s.screen, before.screen) << "the screen shrinks back, physical size included";
            const int calls = s.screenSizeCalls + s.crtcCalls;
            modes.restore();
            EXPECT_EQ(s.screenSizeCalls + s.crtcCalls, calls) << "a second restore changes nothing";
        }
    }
}

TEST(RandrDisplayModes, TheDesktopsOwnSizeNeedsNoSwitchAndAnUnofferedOneIsRefused)
{
    ServerState s = oneMonitor();
    const ServerState before = s;
    platform::RandrDisplayModes modes(std::make_unique<FakeRandrScreen>(s));
    EXPECT_TRUE(modes.switchTo(1280, 1024));
    EXPECT_FALSE(modes.switchTo(1024, 768));
    EXPECT_FALSE(modes.switchTo(0, 0));
    modes.restore();
    EXPECT_EQ(s.crtcCalls, 0);
    EXPECT_EQ(s.screenSizeCalls, 0);
    EXPECT_EQ(s.crtcs, before.crtcs);
}

TEST(RandrDisplayModes, ARefusedSwitchLeavesTheScreenAsItWas)
{
    ServerState s = oneMonitor();
    s.refuseCrtc = true;
    const ServerState before = s;
    platform::RandrDisplayModes modes(std::make_unique<FakeRandrScreen>(s));
    EXPECT_FALSE(modes.switchTo(1920, 1080));
    EXPECT_EQ(s.screen, before.screen);
    EXPECT_EQ(s.crtcs, before.crtcs);
}

TEST(RandrDisplayModes, GoingAwayRestoresTheMode)
{
    ServerState s = twoMonitors();
    const ServerState before = s;
    {
        platform::RandrDisplayModes modes(std::make_unique<FakeRandrScreen>(s));
        ASSERT_TRUE(modes.switchTo(1920, 1080));
        EXPECT_NE(s.crtcs, before.crtcs);
    }
    EXPECT_EQ(s.crtcs, before.crtcs);
    EXPECT_EQ(s.screen, before.screen);
}

// Another monitor made primary during the run: the one that was switched is
// the one put back.
TEST(RandrDisplayModes, RestoreGoesToTheSwitchedMonitorEvenWhenThePrimaryMoved)
{
    ServerState s = twoMonitors();
    const ServerState before = s;
    platform::RandrDisplayModes modes(std::make_unique<FakeRandrScreen>(s));
    ASSERT_TRUE(modes.switchTo(1600, 1200));
    s.primaryIndex = 1;
    modes.restore();
    EXPECT_EQ(s.crtcs, before.crtcs);
    EXPECT_EQ(s.screen, before.screen);
}

// The desktop watch asks every few frames; each answer must be the server's
// present state, also when no output is lit and only the screen is left.
TEST(RandrDisplayModes, CurrentModeIsReadAfreshEachTime)
{
    ServerState s = oneMonitor();
    platform::RandrDisplayModes modes(std::make_unique<FakeRandrScreen>(s));
    EXPECT_EQ(modes.current(), (platform::DisplayMode{1280, 1024}));
    s.crtcs[0].width = 1024;
    s.crtcs[0].height = 768;
    EXPECT_EQ(modes.current(), (platform::DisplayMode{1024, 768}));

    s.primaryLit = false;
    EXPECT_EQ(modes.current(), (platform::DisplayMode{1280, 1024}));
    s.screen = {1600, 1200, 423, 317};
    EXPECT_EQ(modes.current(), (platform::DisplayMode{1600, 1200}));
    EXPECT_FALSE(modes.switchTo(1280, 1024)) << "without a lit output only the screen's own size is accepted";
    EXPECT_TRUE(modes.switchTo(1600, 1200));
}
