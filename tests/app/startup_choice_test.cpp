#include "app/startup_dialog_wiring.h"
#include "tests/ui/startup_dialog_harness.h"

#include <QTimer>

namespace uitest {
namespace {

// The dialog's "Go!" can lead to a run that still fails to start (a
// full-screen mode the display lacks). The dialog then comes back with what
// the user chose in it, and the settings as they were before it first showed.
TEST_F(StartupDialogTest, ASecondShowingKeepsTheUsersChoices)
{
    StartupChoice choice(services());
    StartupDialog& shown = choice.dialog();
    const auto press = [&shown](int id) {
        QAbstractButton* target = shown.button(id);
        ASSERT_NE(target, nullptr) << id;
        target->click();
    };
    // A safety net for each showing: a dialog that ignored the clicks must not
    // hold the test.
    const auto safetyNet = [&shown] { QTimer::singleShot(5000, &shown, [&shown] { shown.done(-1); }); };

    QTimer::singleShot(0, &shown, [&] {
        press(IdStabilityTest);
        press(IdXtremeBurning);
        press(IdSize1600x1200);
        press(IdGo);
    });
    safetyNet();
    ASSERT_EQ(choice.choose(), StartupGo);
    EXPECT_EQ(settings.run_mode, 2);
    EXPECT_EQ(settings.xtreme_burning, 1);
    EXPECT_EQ(settings.width, 1600);

    // The start failed; shown again.
    bool stability = false, xtreme = false, size = false, fullscreen = false;
    int xtremeSetting = -1;
    QTimer::singleShot(0, &shown, [&] {
        stability = shown.button(IdStabilityTest)->isChecked();
        xtreme = shown.button(IdXtremeBurning)->isChecked();
        size = shown.button(IdSize1600x1200)->isChecked();
        fullscreen = shown.button(IdFullscreen)->isChecked();
        xtremeSetting = settings.xtreme_burning;
        // The user takes one choice back and starts again.
        press(IdXtremeBurning);
        press(IdGo);
    });
    safetyNet();
    ASSERT_EQ(choice.choose(), StartupGo);
    EXPECT_TRUE(stability);
    EXPECT_TRUE(xtreme);
    EXPECT_TRUE(size);
    EXPECT_TRUE(fullscreen);
    EXPECT_EQ(xtremeSetting, 0) << "nothing written by the first Go! is left while the dialog shows";
    EXPECT_EQ(settings.run_mode, 2);
    EXPECT_EQ(settings.width, 1600);
    EXPECT_EQ(settings.xtreme_burning, 0) << "the box taken back is not kept from the first Go!";

    // Leaving the dialog the second time ends the choosing like the first.
    QTimer::singleShot(0, &shown, [&] { press(IdQuit); });
    safetyNet();
    EXPECT_EQ(choice.choose(), StartupQuit);
}

} // namespace
} // namespace uitest
