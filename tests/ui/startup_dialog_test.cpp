/*
 * Tests the startup dialog end to end through the harness fixture. open() builds and shows a fresh
 * dialog over the fixture's settings, and clicks land where a user would click. Results are read
 * from the settings, the recorded message boxes, the opened addresses and the timer counters. The
 * tests cover the fixed starting state and how the run mode, size, limit, contest and stability
 * choices enable each other. They also cover what Go writes and when it is refused, the MSAA list,
 * the timer check, the web buttons, and the ways to end without a run. Several tests call open()
 * again for each case, since Go or closing ends the previous dialog.
 */
#include "tests/ui/startup_dialog_harness.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <climits>

namespace uitest {
namespace {

// The nine standard-size radio buttons, which the custom size disables as a group.
const std::initializer_list<int> sizeButtons = {IdSize640x480,   IdSize1024x768,  IdSize1280x1024,
                                                IdSize1440x900,  IdSize1600x1200, IdSize1680x1050,
                                                IdSize1920x1200, IdSize2560x1600, IdSize2560x2048};
// The controls of the limits group, which a stability run disables and benchmarking enables again.
const std::initializer_list<int> limitControls = {IdLimitsGroup,  IdTimeBased,      IdFrameBased,    IdMaxTimeField,
                                                  IdMaxTimeLabel, IdMaxFramesField, IdMaxFramesLabel};
// Options that only a stability run enables.
const std::initializer_list<int> stabilityOptions = {IdXtremeBurning, IdLogTemperature, IdPostProcessing};

TEST_F(StartupDialogTest, OpensWithItsFixedStartingValues)
{
    // Values the dialog must not take over from the command line.
    settings.msaa = 4;
    settings.contest_mode = 1;
    open();

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tuftrun Startup Options"));
    const QString build = qobject_cast<QLabel*>(dialog->control(IdBuildLine))->text();
    // The build line must read version 1.6.0 followed by a bracketed date and time: a month
    // abbreviation, a day padded to two places with a space, a four-digit year, then hh:mm:ss
    // after an at sign.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Build: 1\.6\.0 \[[A-Z][a-z]{2} [ 123]\d \d{4} @ \d\d:\d\d:\d\d\]$)"))
                    .match(build)
                    .hasMatch())
        << build.toStdString();

    EXPECT_TRUE(checked(IdBenchmarking));
    EXPECT_FALSE(checked(IdStabilityTest));
    EXPECT_TRUE(checked(IdFullscreen));
    for (int id : sizeButtons) {
        EXPECT_EQ(checked(id), id == IdSize1280x1024) << id;
        EXPECT_TRUE(enabled(id)) << id;
    }
    EXPECT_TRUE(enabled(IdStandardSizesGroup));
    EXPECT_FALSE(checked(IdCustomSizeEnabled));
    EXPECT_TRUE(enabled(IdCustomSizeEnabled));
    for (int id : {IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(text(IdWidthField), QStringLiteral("1280"));
    EXPECT_EQ(text(IdHeightField), QStringLiteral("1024"));

    EXPECT_TRUE(checked(IdTimeBased));
    EXPECT_FALSE(checked(IdFrameBased));
    for (int id : {IdLimitsGroup, IdTimeBased, IdFrameBased, IdMaxTimeField, IdMaxTimeLabel})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(IdMaxFramesField));
    EXPECT_FALSE(enabled(IdMaxFramesLabel));
    EXPECT_EQ(text(IdMaxTimeField), QStringLiteral("60000"));
    EXPECT_EQ(text(IdMaxFramesField), QStringLiteral("10000"));

    for (int id : stabilityOptions) {
        EXPECT_FALSE(checked(id)) << id;
        EXPECT_FALSE(enabled(id)) << id;
    }
    EXPECT_FALSE(checked(IdContestMode));
    EXPECT_TRUE(enabled(IdContestMode)) << "full screen, benchmarking and time-based allow contest mode";
    // Opening the dialog has already reset MSAA and contest mode to 0, although they were set to 4
    // and 1 above.
    EXPECT_EQ(settings.msaa, 0);
    EXPECT_EQ(settings.contest_mode, 0);

    QComboBox* languageList = dialog->list(IdLanguageList);
    // Seven languages with English first; entries 2 and 6 are checked by name to pin the order.
    ASSERT_EQ(languageList->count(), 7);
    EXPECT_EQ(languageList->currentText(), QStringLiteral("English"));
    EXPECT_EQ(languageList->itemText(2), QStringLiteral("Chinese-S"));
    EXPECT_EQ(languageList->itemText(6), QStringLiteral("Turkish"));
    EXPECT_FALSE(languageList->isEditable());

    // The timer-sanity button exists but is hidden; a later test clicks it directly.
    EXPECT_TRUE(dialog->control(IdCheckTimerSanity)->isHidden());
    // Go is the default button, which is why Return in a line edit ends the dialog in
    // ReturnPressesGo.
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog->control(IdGo))->isDefault());
    EXPECT_EQ(button(IdGo)->text(), QStringLiteral("Go!"));
    EXPECT_EQ(button(IdCustomSizeEnabled)->text(), QStringLiteral("Custom Size"));
    EXPECT_EQ(button(IdVisitHomepage)->text(), QStringLiteral("Homepage"));
    EXPECT_EQ(button(IdVisitSecondSite)->text(), QStringLiteral("Tuftrun @ Brixel"));
}

TEST_F(StartupDialogTest, TabOrderFollowsTheTemplate)
{
    open();
    std::vector<QWidget*> expected;
    for (const auto& control : dialog->controls())
        if (control.widget->focusPolicy() & Qt::TabFocus)
            expected.push_back(control.widget);
    // Requiring more than 30 focusable controls keeps an empty or partial list from making the
    // comparison pass.
    ASSERT_GT(expected.size(), 30u);
    std::vector<QWidget*> chain;
    QWidget* at = expected.front();
    // Walks the focus chain once round from the first control, keeping only the dialog's own
    // controls; the size bound stops the loop if the chain never returns to the start.
    do {
        if (std::find(expected.begin(), expected.end(), at) != expected.end())
            chain.push_back(at);
        at = at->nextInFocusChain();
    } while (at != expected.front() && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(StartupDialogTest, GoWithoutTouchingAnythingStartsTheDefaultBenchmark)
{
    // Non-default values that Go must replace with the dialog's starting choices: full screen,
    // 1280x1024, run mode 1, time based, 60000.
    settings.fullscreen = 0;
    settings.width = 640;
    settings.run_mode = 2;
    settings.max_time = 5;
    open();
    click(IdGo);

    ASSERT_TRUE(ended());
    EXPECT_EQ(dialog->result(), StartupGo);
    EXPECT_EQ(settings.fullscreen, 1);
    EXPECT_EQ(settings.fullscreen_requested, 1);
    EXPECT_EQ(settings.width, 1280);
    EXPECT_EQ(settings.height, 1024);
    EXPECT_EQ(settings.run_mode, 1);
    EXPECT_EQ(settings.time_based, 1);
    EXPECT_EQ(settings.max_time, 60000);
    EXPECT_EQ(settings.msaa, 0);
    EXPECT_EQ(settings.contest_mode, 0);
    EXPECT_EQ(settings.xtreme_burning, 0);
    EXPECT_FALSE(settings.log_temperature);
    EXPECT_FALSE(settings.add_post_processing);
    EXPECT_EQ(languages.languageIndex, 0);
    // No refusal message, because a full-screen run is never compared with the desktop.
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartupDialogTest, GoRunsModallyAndReturnsOne)
{
    open();
    // Hidden first so that exec() shows it again and runs its own event loop; the queued click
    // then runs inside that loop.
    dialog->hide();
    QTimer::singleShot(0, dialog.get(), [this] { click(IdGo); });
    // A safety net: a dialog that ignored the click must not hold the test.
    QTimer::singleShot(5000, dialog.get(), [this] { dialog->done(-1); });
    // Go ends exec() with StartupGo; the safety timer would give -1 instead.
    EXPECT_EQ(dialog->exec(), StartupGo);
}

TEST_F(StartupDialogTest, EveryStandardSizeSetsItsResolution)
{
    // A new dialog for each size, since Go ends the previous one.
    for (const StandardSize& size : standardSizes()) {
        open();
        click(size.id);
        EXPECT_TRUE(checked(size.id));
        click(IdGo);
        ASSERT_TRUE(ended());
        EXPECT_EQ(settings.width, size.width) << size.id;
        EXPECT_EQ(settings.height, size.height) << size.id;
    }
}

TEST_F(StartupDialogTest, ContestModeOnlyForFullScreenTimeBasedBenchmarks)
{
    // The three bits of combination step through all eight mixes of full screen, benchmarking and
    // time based; only combination 7, with all three on, allows contest mode.
    for (int combination = 0; combination < 8; ++combination) {
        const bool fullscreen = combination & 1;
        const bool benchmarking = combination & 2;
        const bool timeBased = combination & 4;
        SCOPED_TRACE(testing::Message() << "fullscreen " << fullscreen << " benchmarking " << benchmarking
                                        << " time-based " << timeBased);
        open();
        // Contest mode is ticked while allowed, then conditions are undone; undoing any one must
        // untick and disable it.
        click(IdContestMode);
        ASSERT_TRUE(checked(IdContestMode));
        // The frame limit can only be chosen while benchmarking.
        if (!timeBased)
            click(IdFrameBased);
        if (!benchmarking)
            click(IdStabilityTest);
        if (!fullscreen)
            click(IdFullscreen);
        const bool allowed = fullscreen && benchmarking && timeBased;
        EXPECT_EQ(enabled(IdContestMode), allowed);
        EXPECT_EQ(checked(IdContestMode), allowed);

        // Going back re-enables the box, but it stays unticked.
        if (!fullscreen)
            click(IdFullscreen);
        if (!benchmarking)
            click(IdBenchmarking);
        if (!timeBased)
            click(IdTimeBased);
        // Once all three are back, the box is enabled again, but a box that was cleared stays
        // unticked, so Go writes 0.
        EXPECT_TRUE(enabled(IdContestMode));
        EXPECT_EQ(checked(IdContestMode), allowed);

        click(IdGo);
        ASSERT_TRUE(ended());
        EXPECT_EQ(settings.contest_mode, allowed ? 1 : 0);
    }
}

TEST_F(StartupDialogTest, ContestModeIsClearedInTheSettingsAtOnce)
{
    open();
    click(IdContestMode);
    // Set by hand after the click, so the check shows that turning full screen off writes 0 to the
    // settings at once, not only at Go.
    settings.contest_mode = 1;
    click(IdFullscreen);
    EXPECT_EQ(settings.contest_mode, 0);
}

TEST_F(StartupDialogTest, StabilityTestOffersItsOptionsAndBenchmarkingTakesThemBack)
{
    open();
    click(IdStabilityTest);
    EXPECT_TRUE(checked(IdStabilityTest));
    EXPECT_FALSE(checked(IdBenchmarking));
    for (int id : stabilityOptions)
        EXPECT_TRUE(enabled(id)) << id;
    for (int id : limitControls)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled(IdContestMode));

    // Ticks all three options; benchmarking must then untick and disable them, and restore the
    // limits with the time limit chosen.
    for (int id : stabilityOptions)
        click(id);
    click(IdBenchmarking);
    for (int id : stabilityOptions) {
        EXPECT_FALSE(checked(id)) << id;
        EXPECT_FALSE(enabled(id)) << id;
    }
    for (int id : {IdLimitsGroup, IdTimeBased, IdFrameBased, IdMaxTimeField, IdMaxTimeLabel})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(IdMaxFramesField));
    EXPECT_FALSE(enabled(IdMaxFramesLabel));
    EXPECT_TRUE(enabled(IdContestMode));
}

TEST_F(StartupDialogTest, BenchmarkingRestoresTheFrameLimitWhenThatWasChosen)
{
    open();
    // The frame-based choice made before the stability run must survive the round trip back to
    // benchmarking.
    click(IdFrameBased);
    click(IdStabilityTest);
    click(IdBenchmarking);
    EXPECT_TRUE(checked(IdFrameBased));
    EXPECT_TRUE(enabled(IdMaxFramesField));
    EXPECT_TRUE(enabled(IdMaxFramesLabel));
    EXPECT_FALSE(enabled(IdMaxTimeField));
    EXPECT_FALSE(enabled(IdMaxTimeLabel));
}

TEST_F(StartupDialogTest, StabilityTestRunTakesTheTickedOptions)
{
    open();
    click(IdStabilityTest);
    for (int id : stabilityOptions)
        click(id);
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(settings.run_mode, 2);
    EXPECT_EQ(settings.xtreme_burning, 1);
    EXPECT_TRUE(settings.log_temperature);
    EXPECT_TRUE(settings.add_post_processing);
}

TEST_F(StartupDialogTest, SwitchesFromTheCommandLineStayOn)
{
    // Switches parsed from the command line stay on through a benchmark run, even though the
    // dialog's own stability options are unticked and disabled.
    settings.parseCommandLine("/xtreme_burning /log_temperature /add_post_processing");
    open();
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(settings.run_mode, 1);
    EXPECT_EQ(settings.xtreme_burning, 1);
    EXPECT_TRUE(settings.log_temperature);
    EXPECT_TRUE(settings.add_post_processing);
}

TEST_F(StartupDialogTest, FrameBasedRunUsesTheDialogsFrameLimit)
{
    // The frame limit of 77 is replaced by the field's 10000, while the time limit of 12345 is
    // left alone for a frame-based run.
    settings.max_time = 12345;
    settings.max_frames = 77;
    open();
    click(IdFrameBased);
    EXPECT_EQ(settings.time_based, 0) << "written when the button is clicked";
    EXPECT_FALSE(checked(IdTimeBased));
    EXPECT_FALSE(enabled(IdMaxTimeField));
    EXPECT_TRUE(enabled(IdMaxFramesField));
    EXPECT_FALSE(enabled(IdContestMode));
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(settings.time_based, 0);
    EXPECT_EQ(settings.max_frames, 10000);
    EXPECT_EQ(settings.max_time, 12345) << "the time limit is not read for a frame-based run";

    // Second run: back to time based, with the typed 30000 read from the field at Go.
    open();
    click(IdFrameBased);
    click(IdTimeBased);
    EXPECT_EQ(settings.time_based, 1);
    type(IdMaxTimeField, QStringLiteral("30000"));
    click(IdGo);
    EXPECT_EQ(settings.time_based, 1);
    EXPECT_EQ(settings.max_time, 30000);
}

TEST_F(StartupDialogTest, CustomSizeReplacesTheStandardSizes)
{
    open();
    click(IdCustomSizeEnabled);
    for (int id : {IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(IdStandardSizesGroup));
    for (int id : sizeButtons)
        EXPECT_FALSE(enabled(id)) << id;

    type(IdWidthField, QStringLiteral("800"));
    type(IdHeightField, QStringLiteral("600"));
    // Full screen off, so the 800x600 window is compared with the 2560x1600 desktop and fits; both
    // full-screen fields are written 0.
    click(IdFullscreen);
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.fullscreen, 0);
    EXPECT_EQ(settings.fullscreen_requested, 0);

    open();
    click(IdCustomSizeEnabled);
    click(IdCustomSizeEnabled);
    for (int id : {IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField})
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : sizeButtons)
        EXPECT_TRUE(enabled(id)) << id;
}

TEST_F(StartupDialogTest, NumberFieldsReadLikeAtoi)
{
    struct Case {
        QString text;
        int value;
    };
    // Each text is read the way atoi reads it. Leading spaces and one sign are taken, digits stop
    // at the first other character, and no digits give 0. Values beyond int are clamped to INT_MAX
    // or INT_MIN. 126 zeros followed by "12" make 128 characters, so the 127-character cut keeps
    // the 1 and drops the 2.
    const Case cases[] = {
        {QStringLiteral("  42abc"), 42},
        {QStringLiteral("abc"), 0},
        {QString(), 0},
        {QStringLiteral("-5"), -5},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("99999999999"), INT_MAX},
        {QStringLiteral("-99999999999"), INT_MIN},
        // Only the first 127 characters are read.
        {QString(126, QChar(u'0')) + QStringLiteral("12"), 1},
    };
    for (const Case& c : cases) {
        open();
        click(IdCustomSizeEnabled);
        // Both fields are set directly; the custom size is on, so the width field is the one Go
        // reads.
        dialog->field(IdWidthField)->setText(c.text);
        dialog->field(IdMaxTimeField)->setText(c.text);
        click(IdGo);
        ASSERT_TRUE(ended()) << c.text.toStdString();
        EXPECT_EQ(settings.width, c.value) << c.text.toStdString();
        EXPECT_EQ(settings.max_time, c.value) << c.text.toStdString();
    }
}

TEST_F(StartupDialogTest, WindowLargerThanTheDesktopIsRefusedAndTheDialogStays)
{
    // A 1024x768 desktop is smaller than the default 1280x1024, which is refused once full screen
    // is off.
    desktop = platform::DisplayMode{1024, 768};
    open();
    click(IdFullscreen);
    click(IdGo);
    EXPECT_FALSE(ended());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, platform::MessageKind::Error);
    // The recorder gets the text with its \n\r pairs as they are.
    EXPECT_EQ(messages[0].text,
              "Could not start the benchmark in windowed mode:\n\rthe size of you desktop (1024x768) is smaller than "
              "the benchmark required window size (1280x1024).\n\rPlease select another resolution.");
    EXPECT_EQ(settings.width, 1280) << "what was written before the check stays written";

    // The exact desktop size fits.
    click(IdSize1024x768);
    // A window exactly the desktop size, 1024x768, passes, so only sizes larger than the desktop
    // are refused.
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialog->result(), StartupGo);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(StartupDialogTest, NegativeOrTooTallCustomSizeIsRefused)
{
    desktop = platform::DisplayMode{1920, 1200};
    struct Case {
        const char* width;
        const char* height;
    };
    // A width of -1, a height of -600 and a height of 1201 on a 1200-high desktop are each
    // refused; the recorder is cleared so each case counts only its own message.
    for (const Case& c : {Case{"-1", "600"}, Case{"800", "-600"}, Case{"800", "1201"}}) {
        open();
        click(IdFullscreen);
        click(IdCustomSizeEnabled);
        type(IdWidthField, QString::fromUtf8(c.width));
        type(IdHeightField, QString::fromUtf8(c.height));
        recorder.clear();
        click(IdGo);
        EXPECT_FALSE(ended()) << c.width << "x" << c.height;
        EXPECT_EQ(messages.size(), 1u);
    }
}

TEST_F(StartupDialogTest, FullScreenIsNotCheckedAgainstTheDesktop)
{
    // Only windowed runs are compared with the desktop: a 2560x2048 full-screen run on a 640x480
    // desktop starts with no message.
    desktop = platform::DisplayMode{640, 480};
    open();
    click(IdSize2560x2048);
    click(IdGo);
    EXPECT_TRUE(ended());
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartupDialogTest, TheRefusalBoxIsARealModalBox)
{
    // Replaces the recorder with the desktop presenter, so the refusal shows as a real QMessageBox
    // whose own event loop blocks click(IdGo) until the box is answered.
    setMessagePresenter(platform::createDesktopPresenter(false));
    desktop = platform::DisplayMode{800, 600};
    open();
    click(IdFullscreen);
    QString shown;
    // Answer the box from the event loop it runs; stop looking after 5 s.
    auto answer = std::make_shared<std::function<void(int)>>();
    *answer = [&shown, answer](int triesLeft) {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        } else if (triesLeft > 0) {
            QTimer::singleShot(20, [answer, triesLeft] { (*answer)(triesLeft - 1); });
        }
    };
    // Queued before the click so that it runs inside the box's event loop. Once click(IdGo)
    // returns, the function is cleared, which also releases the pointer it holds to itself.
    QTimer::singleShot(0, [answer] { (*answer)(250); });
    click(IdGo);
    *answer = nullptr;
    EXPECT_TRUE(shown.contains(QStringLiteral("(800x600)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("(1280x1024)")));
    EXPECT_FALSE(ended());
}

TEST_F(StartupDialogTest, MsaaListFollowsTheHardware)
{
    struct Case {
        std::vector<int> samples;
        bool withCaps;
    };
    // Three cases: no capabilities object, one reporting no samples, and one reporting 2, 4 and 8.
    // The list is NONE followed by one "NX" entry per sample, and selection starts at NONE.
    for (const Case& c : {Case{{}, false}, Case{{}, true}, Case{{2, 4, 8}, true}}) {
        FakeMsaa fake(c.samples);
        caps = c.withCaps ? &fake : nullptr;
        open();
        QComboBox* list = dialog->list(IdMsaaList);
        QStringList expected{QStringLiteral("NONE")};
        for (int samples : c.samples)
            expected << QStringLiteral("%1X").arg(samples);
        QStringList actual;
        for (int i = 0; i < list->count(); ++i)
            actual << list->itemText(i);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_FALSE(list->isEditable());
        // A nonzero value set just before Go must be overwritten with 0, the count for the NONE
        // entry.
        settings.msaa = 3;
        click(IdGo);
        EXPECT_EQ(settings.msaa, 0);
    }
}

TEST_F(StartupDialogTest, MsaaSelectionGivesTheSampleCount)
{
    FakeMsaa fake({2, 4, 8});
    caps = &fake;
    for (int selection : {0, 1, 2, 3}) {
        open();
        dialog->list(IdMsaaList)->setCurrentIndex(selection);
        click(IdGo);
        ASSERT_TRUE(ended());
        // Entry i after NONE is the fake's sample i-1; for 2, 4 and 8 this equals 1 << i, so
        // selection 3 gives 8.
        EXPECT_EQ(settings.msaa, selection == 0 ? 0 : 1 << selection) << selection;
    }
}

TEST_F(StartupDialogTest, FullScreenContestRunChecksTheTimerBeforeItStarts)
{
    // Each check result, -1, 0 and 1, must replace the seed value 42 in pre_run_timer_check.
    for (int result : {-1, 0, 1}) {
        timerResult = result;
        timerChecks = 0;
        stats.pre_run_timer_check.store(42);
        open();
        // The starting choices are full screen, benchmarking and time based, so contest mode is
        // allowed and ticking it makes Go run the check.
        click(IdContestMode);
        click(IdGo);
        ASSERT_TRUE(ended());
        EXPECT_EQ(settings.contest_mode, 1);
        EXPECT_EQ(timerChecks, 1);
        // Captured inside the fake check: the Go button shows the wait text while the check runs.
        EXPECT_EQ(goTextDuringCheck, QStringLiteral("Please wait for 5 sec..."));
        EXPECT_EQ(stats.pre_run_timer_check.load(), result);
        EXPECT_TRUE(messages.empty()) << "the result is reported after the run";
    }
}

TEST_F(StartupDialogTest, WithoutATimerCheckNoneIsMadeAndNoneIsInvented)
{
    stats.pre_run_timer_check.store(42);
    open();
    click(IdContestMode);
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(settings.contest_mode, 1);
    // The seed 42 is overwritten with -1, and the Go button's text never changes.
    EXPECT_EQ(stats.pre_run_timer_check.load(), -1) << "no check made reads as no connection, never as passed";
    EXPECT_EQ(button(IdGo)->text(), QStringLiteral("Go!"));
}

TEST_F(StartupDialogTest, NoTimerCheckWithoutContestMode)
{
    // A check is available, but contest mode is off, so none runs and the seed 42 is untouched.
    timerResult = 1;
    stats.pre_run_timer_check.store(42);
    open();
    click(IdGo);
    EXPECT_EQ(timerChecks, 0);
    EXPECT_EQ(stats.pre_run_timer_check.load(), 42);
}

TEST_F(StartupDialogTest, HiddenTimerButtonRestartsTheTimerAndReportsTheCheck)
{
    struct Case {
        int result;
        platform::MessageKind kind;
        const char* text;
    };
    // Each check result maps to one box: -1 gives an error, while 1 and 0 give information boxes
    // with different texts.
    const Case cases[] = {
        {-1, platform::MessageKind::Error, "No Internet connection available. Could not check timer sanity!"},
        {1, platform::MessageKind::Information, "Local Timer has been cheated!"},
        {0, platform::MessageKind::Information, "Local Timer is OK."},
    };
    for (const Case& c : cases) {
        timerResult = c.result;
        timerRestarts = timerChecks = 0;
        recorder.clear();
        open();
        // Clicked through the button itself, since a mouse click cannot reach a hidden widget.
        button(IdCheckTimerSanity)->click();
        EXPECT_EQ(timerRestarts, 1);
        EXPECT_EQ(timerChecks, 1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, c.kind);
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_FALSE(ended());
    }

    // Without any timer check, the button still shows one error box and the dialog stays.
    timerResult.reset();
    recorder.clear();
    open();
    button(IdCheckTimerSanity)->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, platform::MessageKind::Error);
    EXPECT_FALSE(ended());
}

TEST_F(StartupDialogTest, WebButtonsOpenTheirPagesAndTheDialogStays)
{
    open();
    click(IdVisitHomepage);
    click(IdVisitScores);
    click(IdVisitSecondSite);
    // Each web button opens its address once, in click order; Scores builds its address from the
    // default score server.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://home.example/",
                                                scoresPageAddress(defaultScoreServer()),
                                                "https://second.example/tuftrun"}));
    EXPECT_FALSE(ended());
}

// "Scores" opens the score list on the server in use, the one
// "/score_server=" named, as the score dialog does.
TEST_F(StartupDialogTest, ScoresOpensTheListOnTheConfiguredScoreServer)
{
    // The server option goes through the same default, parse and apply steps that the fixture's
    // constructor uses.
    settings.setDefaults(2);
    settings.parseCommandLine("/score_server=scores.example:8080");
    settings.applyCommandLine();
    open();
    click(IdVisitScores);
    EXPECT_EQ(opened, std::vector<std::string>{"http://scores.example:8080/benchmarks/tuftrun_scores.php"});
}

TEST_F(StartupDialogTest, QuitEscapeAndTheCloseBoxEndWithoutARun)
{
    struct Case {
        const char* how;
        int result;
    };
    // Quit and Escape end with StartupQuit, the close box with StartupClosed; in each case the
    // 640x480 click is never written, so the width keeps 333.
    for (const Case& c : {Case{"quit", StartupQuit}, Case{"escape", StartupQuit}, Case{"close", StartupClosed}}) {
        settings.width = 333;
        open();
        click(IdSize640x480);
        if (std::string(c.how) == "quit")
            click(IdQuit);
        else if (std::string(c.how) == "escape")
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        ASSERT_TRUE(ended()) << c.how;
        EXPECT_EQ(dialog->result(), c.result) << c.how;
        EXPECT_EQ(settings.width, 333) << c.how;
    }
}

TEST_F(StartupDialogTest, ReturnPressesGo)
{
    open();
    // Return in a line edit goes to the default Go button.
    QTest::keyClick(dialog->field(IdMaxTimeField), Qt::Key_Return);
    ASSERT_TRUE(ended());
    EXPECT_EQ(dialog->result(), StartupGo);
}

TEST_F(StartupDialogTest, DisabledControlsIgnoreClicks)
{
    open();
    // Post-processing is disabled while benchmarking, so the click leaves it unticked.
    click(IdPostProcessing);
    EXPECT_FALSE(checked(IdPostProcessing));
    click(IdStabilityTest);
    // Frame based is disabled during a stability run, so the click neither ticks it nor writes
    // time_based 0.
    click(IdFrameBased);
    EXPECT_FALSE(checked(IdFrameBased));
    EXPECT_EQ(settings.time_based, 1);
}

} // namespace
} // namespace uitest
