#include "platform/display_modes.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct XvfbDisplay : testing::Test {
    testsupport::XvfbServer server{800, 600};
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
    }
};

TEST_F(XvfbDisplay, CurrentModeIsTheScreenSize)
{
    ASSERT_TRUE(platform::displayAvailable());
    auto modes = platform::createDisplayModes();
    auto mode = modes->current();
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(*mode, (platform::DisplayMode{800, 600}));
}

TEST_F(XvfbDisplay, SwitchToTheCurrentModeSucceedsAnyOtherIsRefused)
{
    auto modes = platform::createDisplayModes();
    EXPECT_TRUE(modes->switchTo(800, 600));
    EXPECT_FALSE(modes->switchTo(640, 480));
    EXPECT_FALSE(modes->switchTo(0, 0));
    modes->restore(); // nothing switched: harmless
    EXPECT_EQ(*modes->current(), (platform::DisplayMode{800, 600}));
}

TEST(DisplayAvailability, NoDisplayIsReportedNotFatal)
{
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":4999", 1); // nobody listens there
    EXPECT_FALSE(platform::displayAvailable());
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::displayAvailable());
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_TRUE(platform::displayAvailable());
}

} // namespace
