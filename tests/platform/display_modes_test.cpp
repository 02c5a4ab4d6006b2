#include "platform/display_modes.h"
#include "platform/randr_screen.h"
#include "tests/support/xephyr_server.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <thread>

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

// The real X calls: what the server has, and a refusal that reaches the
// caller instead of vanishing in an error handler (or ending the process).
TEST_F(XvfbDisplay, TheServerIsReadAsItIsAndItsRefusalsAreReported)
{
    auto screen = platform::openXlibRandrScreen();
    ASSERT_NE(screen, nullptr);
    auto size = screen->screenSize();
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 800);
    EXPECT_EQ(size->height, 600);
    const auto crtcs = screen->activeCrtcs();
    ASSERT_EQ(crtcs.size(), 1u);
    EXPECT_EQ(crtcs[0].x + crtcs[0].width, 800);
    EXPECT_EQ(crtcs[0].y + crtcs[0].height, 600);
    auto output = screen->primaryOutput();
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->crtc, crtcs[0].id);
    ASSERT_FALSE(output->modes.empty());

    // Larger than this server allows, and smaller than its CRTC.
    EXPECT_FALSE(screen->setScreenSize({4000, 3000, 1000, 750}));
    EXPECT_FALSE(screen->setScreenSize({400, 300, 100, 75}));
    platform::RandrCrtc unknownMode = crtcs[0];
    unknownMode.mode = 0x7fffff;
    EXPECT_FALSE(screen->setCrtc(unknownMode));
    EXPECT_EQ(screen->screenSize()->width, 800);
    EXPECT_EQ(screen->activeCrtcs(), crtcs);
    // Setting what is there already is accepted.
    EXPECT_TRUE(screen->setScreenSize(*size));
}

// On a server that really switches: a mode wider but shorter than the
// desktop, and one larger on both sides, are taken, the screen grows as far
// as the CRTC needs, and restoring gives back the desktop's mode and size.
TEST(RealModeSwitch, WiderButShorterAndLargerModesAreTakenAndRestoreShrinksTheScreen)
{
    testsupport::XephyrServer server(640, 480);
    if (!server.running())
        GTEST_SKIP() << "Xephyr is not available";
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    const struct {
        int width, height;
    } targets[] = {{720, 400}, {1024, 768}, {320, 240}};
    for (const auto& t : targets) {
        SCOPED_TRACE(testing::Message() << t.width << "x" << t.height);
        auto modes = platform::createDisplayModes();
        auto screen = platform::openXlibRandrScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(modes->switchTo(t.width, t.height));
        EXPECT_EQ(modes->current(), (platform::DisplayMode{t.width, t.height}));
        EXPECT_GE(screen->screenSize()->width, t.width);
        EXPECT_GE(screen->screenSize()->height, t.height);
        modes->restore();
        EXPECT_EQ(modes->current(), (platform::DisplayMode{640, 480}));
        EXPECT_EQ(screen->screenSize()->width, 640);
        EXPECT_EQ(screen->screenSize()->height, 480);
    }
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

// Without X the modes come from the toolkit's screens, which belong to the
// GUI thread; the desktop watch asks from the rendering thread and must get
// the size read on the GUI thread.
TEST(ToolkitDisplayModes, OtherThreadsGetThePrimaryScreenAsTheGuiThreadReadIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("screens.json");
    std::ofstream(config.toStdString()) << R"({"screens": [
        {"name": "primary", "x": 0, "y": 0, "width": 720, "height": 400, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "second", "x": 720, "y": 0, "width": 640, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8().constData(), 1);
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    auto modes = platform::createDisplayModes();
    std::optional<platform::DisplayMode> seen;
    bool switchable = false;
    std::thread([&] {
        seen = modes->current();
        switchable = modes->switchTo(720, 400);
    }).join();
    EXPECT_EQ(seen, (platform::DisplayMode{720, 400}));
    EXPECT_TRUE(switchable) << "the present size needs no switch";
    EXPECT_EQ(modes->current(), (platform::DisplayMode{720, 400}));
    EXPECT_FALSE(modes->switchTo(640, 480));
}

} // namespace
