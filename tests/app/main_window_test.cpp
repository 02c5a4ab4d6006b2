/*
 * Tests the main window on Qt's offscreen platform with two screens. The fixture writes a screen
 * layout to a temporary directory, points QT_QPA_PLATFORM at it and builds a fresh QApplication
 * for each test. It also sets the global runSettings and runStats to a contest Benchmarking run
 * that is rendering. The tests emit Qt's screen signals by hand, trigger menu actions, send keys
 * and install a fake display-mode backend. They then read the outcome through quitRequested,
 * quitCause and the global abortReason counters, and TearDown resets the shared globals so the
 * next test starts from the same state.
 */
#include "app/instances.h"
#include "app/main_window.h"
#include "tests/support/fake_platform.h"
#include "platform/display_modes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// Two screens side by side, the primary one not at the origin, so that
// "the desktop's top-left" and "another screen" both mean something.
constexpr const char* twoScreens = R"({
  "synchronousWindowSystemEvents": true,
  "windowFrameMargins": true,
  "screens": [
    {"name": "primary", "x": 100, "y": 50, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "second", "x": 900, "y": 50, "width": 640, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]
})";

// The main window on Qt's offscreen platform with two screens; the run is a
// contest Benchmarking run whose render loop is running, unless a test says
// otherwise.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test here if the temporary directory could not be made, since the config file
        // below could not be written there.
        ASSERT_TRUE(dir.isValid());
        const QString config = dir.filePath("screens.json");
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before QApplication reads it.
        std::ofstream(config.toStdString()) << twoScreens;
        unsetenv("DISPLAY");
        // The offscreen plugin takes its configfile option when QApplication is constructed, so
        // the variable has to be set before the constructor runs.
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8().constData(), 1);
        // QApplication keeps the argc reference and argv pointer for its whole lifetime, so these
        // are static: locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        // Two screens prove the config file was read rather than the plugin's own layout.
        ASSERT_EQ(QGuiApplication::screens().size(), 2);

        // runSettings is global and tests change it, so it is reset to defaults before the contest
        // values are set.
        runSettings = RunSettings{};
        runSettings.contest_mode = 1;
        runSettings.run_mode = 1;
        runSettings.width = 320;
        runSettings.height = 240;
        runStats.rendering.store(true);
        // The abort counters are global and only ever incremented by the window, so a count from
        // one test would leak into the next.
        clearAbortReasons();
    }
    void TearDown() override
    {
        runStats.rendering.store(false);
        // Drops any fake display-mode backend a test installed, so later tests see none.
        platform::setDisplayModes(nullptr);
        // Only one QApplication may exist at a time, so it is destroyed here before the next SetUp
        // creates another.
        app.reset();
    }

    static void clearAbortReasons()
    {
        abortReason.invalid_desktop_size.store(0);
        abortReason.desktop_changed.store(0);
        abortReason.minimized.store(0);
        abortReason.moved.store(0);
    }

    // Both sizes match the fixture's run size, 320x240, so the client-area checks compare against
    // the same numbers.
    static std::unique_ptr<MainWindow> windowed(bool withMenu)
    {
        return std::make_unique<MainWindow>(MainWindow::Kind::Windowed, 320, 240, withMenu, 0, false);
    }

    QTemporaryDir dir;
    std::unique_ptr<QApplication> app;
};

} // namespace

// A fresh window and cleared counters for each change, so each row shows that one signal alone is
// enough. Every row expects desktop_changed and minimized to be 1, and moved and
// invalid_desktop_size to stay 0.
TEST_F(MainWindowTest, AnyChangeOfTheDesktopEndsAContestRunAsADisplayChange)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    QScreen* second = QGuiApplication::screens().at(1);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"primary_resized", [&] { emit primary->geometryChanged(QRect(100, 50, 1024, 768)); }},
        {"other_screen_resized", [&] { emit second->geometryChanged(QRect(900, 50, 1024, 768)); }},
        {"screen_added", [&] { emit app->screenAdded(second); }},
        {"screen_removed", [&] { emit app->screenRemoved(second); }},
        {"new_primary", [&] { emit app->primaryScreenChanged(second); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        clearAbortReasons();
        auto window = windowed(true);
        c.change();
        EXPECT_TRUE(window->quitRequested());
        EXPECT_EQ(abortReason.desktop_changed.load(), 1);
        EXPECT_EQ(abortReason.minimized.load(), 1) << "a display change also counts as minimising";
        EXPECT_EQ(abortReason.moved.load(), 0);
        EXPECT_EQ(abortReason.invalid_desktop_size.load(), 0);
    }
}

// Screens announced before the run starts do not end it, and are watched
// during it. (Qt has no public way to make a new screen, so the one announced
// is a screen the platform already has; announcing it twice must not matter.)
TEST_F(MainWindowTest, AScreenAnnouncedBeforeTheRunIsWatchedDuringIt)
{
    QScreen* second = QGuiApplication::screens().at(1);
    runStats.rendering.store(false); // the arrival itself happens before the run
    auto window = windowed(false);
    emit app->screenAdded(second);
    emit app->screenAdded(second);
    EXPECT_FALSE(window->quitRequested());
    runStats.rendering.store(true);
    // The geometry change comes only after rendering starts. desktop_changed must be exactly 1, so
    // a screen announced twice is still counted once.
    emit second->geometryChanged(QRect(900, 50, 800, 600));
    EXPECT_TRUE(window->quitRequested());
    EXPECT_EQ(abortReason.desktop_changed.load(), 1);
}

// Each row breaks one of three conditions: contest mode, Benchmarking run mode or rendering. Each
// row emits both a resize and a new primary screen, and no counter may move.
TEST_F(MainWindowTest, ADesktopChangeOutsideAContestBenchmarkingRunChangesNothing)
{
    const struct {
        const char* name;
        int contestMode;
        int runMode;
        bool rendering;
    } cases[] = {
        {"not_contest", 0, 1, true},
        {"stability_test", 1, 0, true},
        {"scene_still_building", 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runSettings.contest_mode = c.contestMode;
        runSettings.run_mode = c.runMode;
        runStats.rendering.store(c.rendering);
        auto window = windowed(true);
        emit QGuiApplication::primaryScreen()->geometryChanged(QRect(100, 50, 1024, 768));
        emit app->primaryScreenChanged(QGuiApplication::screens().at(1));
        EXPECT_FALSE(window->quitRequested());
        EXPECT_EQ(abortReason.desktop_changed.load(), 0);
        EXPECT_EQ(abortReason.minimized.load(), 0);
    }
}

// Checks the exact menu layout of two menus with one item each, then triggers the items. About
// must not quit, and Exit must.
TEST_F(MainWindowTest, FileExitEndsTheRunAndHelpAboutOpensTheDialog)
{
    auto window = windowed(true);
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Help");
    ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
    ASSERT_EQ(menus[1]->menu()->actions().size(), 1);
    QAction* exitItem = menus[0]->menu()->actions()[0];
    QAction* aboutItem = menus[1]->menu()->actions()[0];
    EXPECT_EQ(exitItem->text(), "E&xit");
    EXPECT_EQ(aboutItem->text(), "&About ...");

    QWidget* aboutOwner = nullptr;
    // The hook records the owner in place of the real dialog, so the test checks that the window
    // is the dialog's parent without showing anything.
    window->showAboutDialog = [&](QWidget* owner) { aboutOwner = owner; };
    aboutItem->trigger();
    EXPECT_EQ(aboutOwner, window.get());
    EXPECT_FALSE(window->quitRequested());
    exitItem->trigger();
    EXPECT_TRUE(window->quitRequested());
}

// Expects a 320x240 client area in all three windows. For example, a 20-pixel menu bar makes the
// windowed frame 320x260, while full screen ignores the menu request and stays 320x240 without a
// frame.
TEST_F(MainWindowTest, TheClientAreaIsTheRunSizeWithOrWithoutTheMenuBar)
{
    auto withMenu = windowed(true);
    auto withoutMenu = windowed(false);
    auto fullscreen = std::make_unique<MainWindow>(MainWindow::Kind::Fullscreen, 320, 240, true, 0, false);
    for (MainWindow* window : {withMenu.get(), withoutMenu.get(), fullscreen.get()})
        EXPECT_EQ(window->centralWidget()->size(), QSize(320, 240));
    EXPECT_TRUE(withMenu->menuWidget() && withMenu->menuBar()->isVisibleTo(withMenu.get()));
    const int menuHeight = withMenu->menuBar()->sizeHint().height();
    EXPECT_GT(menuHeight, 0);
    EXPECT_EQ(withMenu->size(), QSize(320, 240 + menuHeight)) << "the menu bar adds to the window, not the client area";
    EXPECT_EQ(withoutMenu->size(), QSize(320, 240));
    // Either no menu widget at all or a menu bar with no actions counts as no menu.
    EXPECT_TRUE(withoutMenu->menuWidget() == nullptr || withoutMenu->menuBar()->actions().isEmpty());
    EXPECT_EQ(fullscreen->size(), QSize(320, 240)) << "no menu in full screen, even when asked";
    EXPECT_TRUE(fullscreen->menuWidget() == nullptr || fullscreen->menuBar()->actions().isEmpty());
    EXPECT_TRUE(fullscreen->windowFlags() & Qt::FramelessWindowHint);
}

// The window is built from runSettings rather than from arguments. Its frame must sit at (100,
// 50), the primary screen's origin in the config.
TEST_F(MainWindowTest, AWindowedRunSitsAtTheDesktopsTopLeft)
{
    runSettings.contest_mode = 0;
    runSettings.menu_bar = 1;
    auto window = createWindowedWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(100, 50));
    EXPECT_EQ(window->centralWidget()->size(), QSize(320, 240));
}

// Odd run sizes make the halving visible. Worked through: (800-321)>>1 = 239 and (600-241)>>1 =
// 179, while (300-321)>>1 = -21>>1 = -11 and (200-241)>>1 = -41>>1 = -21.
TEST_F(MainWindowTest, AFullScreenRunIsCentredOnTheDisplayAfterTheSwitch)
{
    runSettings.contest_mode = 0;
    runSettings.width = 321;
    runSettings.height = 241;
    // The display as it reads after the switch; the halves are taken by an
    // arithmetic shift, so a display smaller than the window puts it at
    // negative coordinates rounded towards minus infinity.
    const struct {
        platform::DisplayMode display;
        QPoint topLeft;
    } cases[] = {
        {{321, 241}, {0, 0}},
        {{800, 600}, {239, 179}},
        {{300, 200}, {-11, -21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display.width << "x" << c.display.height);
        // Any switch is accepted; afterwards the desktop reads as the case says.
        auto display = std::make_unique<testsupport::FakeDisplayModes>(c.display);
        // The raw pointer is taken before ownership moves to setDisplayModes, so the test can
        // still read what the window asked for.
        testsupport::FakeDisplayModes* displayView = display.get();
        platform::setDisplayModes(std::move(display));
        bool switched = false;
        auto window = createFullscreenWindow(switched);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(switched);
        // The window must ask for exactly the run size, whatever the display reads as afterwards.
        EXPECT_EQ(displayView->asked, (platform::DisplayMode{321, 241}));
        EXPECT_EQ(window->frameGeometry(), QRect(c.topLeft, QSize(321, 241)));
    }
}

// Per the table, F9 calls requestScreenshot only when run_mode is 0. It never quits, while Escape
// afterwards does.
TEST_F(MainWindowTest, F9AsksForAScreenshotOnlyInAStabilityTest)
{
    auto window = windowed(false);
    const struct {
        int runMode;
        bool requested;
    } cases[] = {{0, true}, {1, false}};
    int requests = 0;
    window->requestScreenshot = [&requests] { ++requests; };
    for (const auto& c : cases) {
        runSettings.run_mode = c.runMode;
        requests = 0;
        window->handleKey(Qt::Key_F9);
        EXPECT_EQ(requests, c.requested ? 1 : 0) << "run mode " << c.runMode;
        EXPECT_FALSE(window->quitRequested());
    }
    window->handleKey(Qt::Key_Escape);
    EXPECT_TRUE(window->quitRequested());
}

// What ended the run is kept for the report: the first reason counts, so a
// close the rendering thread posts after the user's Escape does not hide it.
TEST_F(MainWindowTest, TheFirstReasonToQuitIsKept)
{
    using Cause = MainWindow::QuitCause;
    // Contest mode is off, so no display abort can set a cause before the action under test.
    runSettings.contest_mode = 0;
    const struct {
        const char* name;
        std::function<void(MainWindow&)> act;
        Cause cause;
    } cases[] = {
        {"escape", [](MainWindow& w) { w.handleKey(Qt::Key_Escape); }, Cause::Escape},
        {"close_box", [](MainWindow& w) { w.close(); }, Cause::WindowClosed},
        {"file_exit", [](MainWindow& w) { w.runCommand(MainWindow::CommandExit); }, Cause::MenuExit},
        {"rendering_thread",
         [](MainWindow& w) {
             // The link posts the close as a queued event. processEvents delivers it on this
             // thread, so the cause is set before the check that follows.
             QueuedMainWindowLink link(&w);
             link.postClose();
             QCoreApplication::processEvents();
         },
         Cause::RunEnded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = windowed(true);
        EXPECT_EQ(window->quitCause(), Cause::None);
        c.act(*window);
        EXPECT_EQ(window->quitCause(), c.cause);
        // A signal quit and the run-end close both come after the first cause, and neither may
        // replace it.
        window->requestQuit(Cause::Signal);
        window->closeForRunEnd();
        EXPECT_EQ(window->quitCause(), c.cause) << "a later request does not replace it";
    }
}

// Under the fixture's rendering contest run, a resize of the primary screen must set
// DisplayChanged as the quit cause.
TEST_F(MainWindowTest, AContestAbortIsTheReasonToQuit)
{
    auto window = windowed(false);
    emit QGuiApplication::primaryScreen()->geometryChanged(QRect(100, 50, 1024, 768));
    EXPECT_EQ(window->quitCause(), MainWindow::QuitCause::DisplayChanged);
}
