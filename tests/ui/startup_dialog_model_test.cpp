/*
 * Tests the dialog's model without widgets, then checks that the window mirrors the model after
 * random clicks. The model takes the same services as the dialog and must be initialised before
 * use. It then answers clicks, language choices and isChecked/isEnabled queries, and Go writes the
 * choices back into the settings. The last test uses the harness fixture to compare every widget
 * against dialog->model().
 */
#include "tests/ui/startup_dialog_harness.h"
#include "ui/startup_dialog_model.h"


#include <random>

namespace uitest {
namespace {

// The model alone, with no widget and no application object.
TEST(StartupDialogModelAlone, GoWithoutTouchingAnythingWritesTheDefaultBenchmark)
{
    RunSettings settings;
    settings.setDefaults(2);
    // Values that differ from the dialog's fixed starting choices; Go must overwrite each one of
    // them.
    settings.fullscreen = 0;
    settings.width = 640;
    settings.run_mode = 2;
    LanguageState languages;
    StartupDialogServices services(settings, languages);
    StartupDialogModel model(services);
    model.initialise();
    EXPECT_EQ(model.click(IdGo), StartupAction::Go);
    EXPECT_EQ(settings.fullscreen, 1);
    EXPECT_EQ(settings.width, 1280);
    EXPECT_EQ(settings.height, 1024);
    EXPECT_EQ(settings.run_mode, 1);
    EXPECT_EQ(settings.time_based, 1);
    EXPECT_EQ(settings.max_time, 60000);
}

TEST(StartupDialogModelAlone, RadioButtonsExcludeEachOtherAndDisabledControlsIgnoreClicks)
{
    RunSettings settings;
    LanguageState languages;
    StartupDialogServices services(settings, languages);
    StartupDialogModel model(services);
    model.initialise();
    model.click(IdSize640x480);
    for (const StandardSize& size : standardSizes())
        EXPECT_EQ(model.isChecked(size.id), size.id == IdSize640x480) << size.id;
    // Clicking the checked radio button keeps it checked; a check box toggles.
    model.click(IdSize640x480);
    EXPECT_TRUE(model.isChecked(IdSize640x480));
    model.click(IdFullscreen);
    EXPECT_FALSE(model.isChecked(IdFullscreen));

    // Turning the custom size on disables the standard sizes, so the click on 1024x768 is ignored
    // and 640x480 stays checked.
    model.click(IdCustomSizeEnabled);
    model.click(IdSize1024x768);
    EXPECT_TRUE(model.isChecked(IdSize640x480)) << "the sizes are disabled while the custom size is on";
    EXPECT_FALSE(model.isChecked(IdSize1024x768));
}

TEST(StartupDialogModelAlone, ALanguageOutsideTheListKeepsTheLanguage)
{
    RunSettings settings;
    LanguageState languages;
    StartupDialogServices services(settings, languages);
    StartupDialogModel model(services);
    model.initialise();
    model.selectLanguage(5);
    const QString russian = model.title();
    // -1 lies outside the list; the model keeps index 5, its title and its 24-entry table instead
    // of loading anything.
    model.selectLanguage(-1);
    EXPECT_EQ(languages.languageIndex, 5);
    EXPECT_EQ(model.title(), russian);
    EXPECT_EQ(languages.activeLanguageTable.size(), 24u);
}

// Whatever the user clicks, the window shows exactly the model's state.
TEST_F(StartupDialogTest, TheWindowShowsTheModelAfterAnyClicks)
{
    const int clickable[] = {IdBenchmarking,   IdStabilityTest, IdFullscreen,    IdCustomSizeEnabled, IdTimeBased,
                             IdFrameBased,     IdXtremeBurning, IdLogTemperature, IdPostProcessing,   IdContestMode,
                             IdSize640x480,    IdSize2560x2048, IdSize1440x900};
    // A fixed seed makes the 300 clicks the same on every run, so a failing step can be replayed.
    std::mt19937 random(20090106);
    open();
    for (int step = 0; step < 300; ++step) {
        const int id = clickable[random() % std::size(clickable)];
        click(id);
        for (const auto& control : dialog->controls()) {
            const int shown = control.entry->id;
            // Controls without an id have nothing to look up in the model and are skipped.
            if (shown == IdNone)
                continue;
            ASSERT_EQ(control.widget->isEnabled(), dialog->model().isEnabled(shown))
                << "step " << step << " after clicking " << id << ": " << shown;
            // Only checkable buttons have a checked state to compare; every other control is
            // compared for enabled only.
            if (auto* button = qobject_cast<QAbstractButton*>(control.widget); button && button->isCheckable()) {
                ASSERT_EQ(button->isChecked(), dialog->model().isChecked(shown))
                    << "step " << step << " after clicking " << id << ": " << shown;
            }
        }
    }
}

} // namespace
} // namespace uitest
