/*
 * Tests the score dialog that a finished contest run opens: its texts, colours, enabled controls,
 * the validation-id fetch and the buttons that open the scores page or end the dialog. Each
 * fixture test builds a ScoreDialog from a FinishedContestRun's settings, stats and summary plus a
 * ScoreDialogServices whose lambdas count requests, keep the last ValidationData and record opened
 * addresses. The reply to a request is the fixture's `answer`, and a test changes it before
 * clicking to choose success or a failure. One test swaps in the real services against a local
 * ScoreTestServer. A separate unattended test checks that the lines go to standard output instead
 * and that nothing reaches the server.
 */
#include "records/build_stamp.h"
#include "records/web_addresses.h"
#include "scores/score_dialog.h"
#include "scores/score_report.h"
#include "tests/support/finished_contest_run.h"
#include "tests/support/message_recorder.h"
#include "tests/support/score_test_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>

using testsupport::ScoreTestServer;

namespace {

// The dialog on the offscreen platform (set for every test by ctest), for a
// finished full-screen contest run of 60 s (testsupport::FinishedContestRun),
// with a stand-in for the request that remembers the record it was given.
class ScoreDialogTest : public testing::Test {
protected:
    // Widgets can only be built once a QApplication exists, so one is made here for the whole
    // suite, before any test's SetUp.
    static void SetUpTestSuite()
    {
        // These are static because QApplication keeps references to argc and argv for as long as
        // it lives, and here it lives until the process ends.
        static int argc = 1;
        static char name[] = "test_scores";
        static char* argv[] = {name, nullptr};
        // The check lets another suite in the same process that has already made the application
        // run alongside this one without creating a second.
        if (!QApplication::instance())
            new QApplication(argc, argv); // lives until the process ends
    }

    void SetUp() override
    {
        // The scores-page test expects the opened address to be built from this host and port.
        settings.score_server = {"scores.example", 8080};
        // Each call is counted and the data is copied into `sent`. The current `answer` is read at
        // call time, so a test may change it between clicks on the same dialog.
        services.requestId = [this](ValidationData& data) {
            ++requests;
            sent = data;
            return answer;
        };
        // Each address asked for is recorded in order, so a test can count how many times the page
        // was opened.
        services.openAddress = [this](const char* address) {
            opened.push_back(address);
            return 1;
        };
    }

    // The dialog is built from the fixture's fields as they stand at the call. A test that changes
    // a setting makes a fresh dialog to see the change, as the windowed resolution check does.
    std::unique_ptr<ScoreDialog> makeDialog() { return std::make_unique<ScoreDialog>(settings, stats, summary, services); }

    // Edit fields are tried first, then labels. Any other kind of control gives an empty string.
    static QString text(ScoreDialog& dialog, int id)
    {
        if (auto* line = dialog.field(id))
            return line->text();
        if (auto* label = qobject_cast<QLabel*>(dialog.control(id)))
            return label->text();
        return {};
    }
    // QTest sends a real left click, so the button's clicked handler runs as it would for a user.
    // A disabled widget gets no mouse events, so clicking it does nothing.
    static void click(ScoreDialog& dialog, int id) { QTest::mouseClick(dialog.button(id), Qt::LeftButton); }

    // Tests read boxes() from this recorder to see which message boxes the dialog raised, and
    // clear() it between cases.
    testsupport::MessageRecorder messages;
    // The references below are declared after `run`, so they bind to its members. Editing them
    // edits the run that makeDialog hands to the dialog.
    testsupport::FinishedContestRun run;
    RunSettings& settings = run.settings;
    RunStats& stats = run.stats;
    SystemSummary& summary = run.summary;
    ScoreDialogServices services;
    // By default a fetch succeeds with this id, so clicking the fetch button fills the id box
    // unless a test changes the answer.
    ValidationOutcome answer{ValidationResult::Sent, "TR-0042"};
    int requests = 0;
    // This stays empty until the first request, which lets a test tell that nothing was sent.
    std::optional<ValidationData> sent;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(ScoreDialogTest, ShowsTheRunAndTheMachineInTheTemplatesTexts)
{
    auto dialog = makeDialog();
    // The window title and the parentless check show that the dialog is a top-level window.
    EXPECT_EQ(dialog->windowTitle(), "Orvane Tuftrun");
    EXPECT_EQ(dialog->parent(), nullptr);
    // The expected texts follow from FinishedContestRun's values, for example score 12345 and
    // 60000 ms. Name starts as "Anonymous", and the email and id start empty.
    const std::pair<int, QString> lines[] = {
        {ScoreDialog::ControlTitle, "  Tuftrun v1.6.0  "},
        {ScoreDialog::ControlScore, "[ SCORE: 12345 ovMarks ] - Time: 60000 ms"},
        {ScoreDialog::ControlValidity, "Score VALID - Timer Sanity Check OK"},
        {ScoreDialog::ControlResolution, "Resolution: 1280x1024 (FS) - MSAA: 4X"},
        {ScoreDialog::ControlFrameRates, "FPS: min=180  max=230  avg=205"},
        {ScoreDialog::ControlRenderer, "llvmpipe (LLVM 15.0.6, 256 bits)"},
        {ScoreDialog::ControlDrivers, "4.5 (Compatibility Profile) Mesa 22.3.6"},
        {ScoreDialog::ControlCpu, "AMD EPYC 7B13"},
        {ScoreDialog::ControlCpuSpeed, "3000 MHz"},
        {ScoreDialog::ControlMemory, "16384 MB"},
        {ScoreDialog::ControlOs, "Debian GNU/Linux 12 (bookworm)"},
        {ScoreDialog::ControlName, "Anonymous"},
        {ScoreDialog::ControlEmail, ""},
        {ScoreDialog::ControlId, ""},
        {ScoreDialog::ControlBuild, QString("Build: [%1 @ %2]").arg(buildDate, buildTime)},
        {ScoreDialog::ControlWebSites, QString("%1 | %2").arg(web::homePage, web::secondSitePage)},
        {ScoreDialog::ControlEmailLabel, "Email*:"},
        {ScoreDialog::ControlIdLabel, "Validation ID:"},
    };
    // Streaming the id into each expectation makes a failure name the control it came from.
    for (const auto& [id, expected] : lines)
        EXPECT_EQ(text(*dialog, id), expected) << id;
    // These four are read-only edit fields. The mask keeps only the horizontal-centre bit, so any
    // other alignment bits are allowed.
    for (int id : {ScoreDialog::ControlTitle, ScoreDialog::ControlScore, ScoreDialog::ControlOs, ScoreDialog::ControlId}) {
        EXPECT_TRUE(dialog->field(id)->isReadOnly()) << id;
        EXPECT_EQ(dialog->field(id)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter) << id;
    }
    // These are the entries the user types into, so they must stay writable.
    for (int id : {ScoreDialog::ControlEmail, ScoreDialog::ControlName, ScoreDialog::ControlGpuZ,
                   ScoreDialog::ControlCpuZ})
        EXPECT_FALSE(dialog->field(id)->isReadOnly()) << id;
    EXPECT_EQ(dialog->button(ScoreDialog::ControlGetId)->text(), "Get Validation ID");
    EXPECT_EQ(dialog->button(ScoreDialog::ControlScoresPage)->text(), "Visit Scores Page @ Orvane");
    EXPECT_EQ(dialog->button(ScoreDialog::ControlOk)->text(), "OK");
    EXPECT_EQ(qobject_cast<QGroupBox*>(dialog->control(ScoreDialog::ControlSystemInfo))->title(), "System Info");

    // Every fixed text is whole: no label or button is narrower than its text.
    QStringList fixed;
    // No label or button may be narrower than neededWidth says its text requires. Edit fields are
    // skipped because their text can be any length. Label texts are collected for the caption
    // check below.
    for (const PlacedControl& placed : dialog->controls()) {
        if (placed.entry->kind == ControlKind::EditField)
            continue;
        EXPECT_LE(dialog->neededWidth(placed), placed.widget->width()) << placed.entry->id;
        if (auto* label = qobject_cast<QLabel*>(placed.widget))
            fixed << label->text();
    }
    // These captions belong to controls that the table does not name, so the test only checks that
    // some label shows each of them.
    for (const char* label : {"Renderer", "Graphics Drivers", "CPU", "CPU Speed", "System Memory", "Operating System",
                              "Name*:", "Authorized: [a-z][A-Z][0-9]", "GPU-Z Validation ID*:", "CPU-Z Validation ID*:",
                              "*: optional"})
        EXPECT_TRUE(fixed.contains(label)) << label;
}

TEST_F(ScoreDialogTest, LinesAreColouredOnTheDialogsFace)
{
    auto dialog = makeDialog();
    // The read-only lines must share the dialog's own window colour as their background.
    const QColor face = dialog->palette().color(QPalette::Window);
    // Score is red, the title blue, and every other line the same blue-grey.
    const std::pair<int, QColor> colours[] = {
        {ScoreDialog::ControlScore, QColor(255, 0, 0)},       {ScoreDialog::ControlTitle, QColor(0, 0, 255)},
        {ScoreDialog::ControlFrameRates, QColor(60, 60, 180)}, {ScoreDialog::ControlResolution, QColor(60, 60, 180)},
        {ScoreDialog::ControlValidity, QColor(60, 60, 180)},   {ScoreDialog::ControlRenderer, QColor(60, 60, 180)},
        {ScoreDialog::ControlDrivers, QColor(60, 60, 180)},    {ScoreDialog::ControlCpu, QColor(60, 60, 180)},
        {ScoreDialog::ControlCpuSpeed, QColor(60, 60, 180)},   {ScoreDialog::ControlMemory, QColor(60, 60, 180)},
        {ScoreDialog::ControlOs, QColor(60, 60, 180)},
    };
    for (const auto& [id, colour] : colours) {
        EXPECT_EQ(dialog->field(id)->palette().color(QPalette::Text), colour) << id;
        // With Base equal to the window colour, the read-only fields read as plain text on the
        // dialog instead of entry boxes.
        EXPECT_EQ(dialog->field(id)->palette().color(QPalette::Base), face) << id;
    }
    // The entries keep the ordinary colours.
    EXPECT_EQ(dialog->field(ScoreDialog::ControlEmail)->palette().color(QPalette::Text),
              QApplication::palette().color(QPalette::Text));

    // The group's caption is drawn in red on light grey.
    dialog->show();
    // The dialog is shown first so the group is laid out and painted at its real size before it is
    // grabbed.
    const QImage group = dialog->control(ScoreDialog::ControlSystemInfo)->grab().toImage();
    bool red = false, grey = false;
    // Only the top quarter of the image is scanned, where the caption sits. Red allows for
    // smoothed shades, while grey must match 200,200,200 exactly.
    for (int y = 0; y < group.height() / 4; ++y)
        for (int x = 0; x < group.width(); ++x) {
            const QColor pixel = group.pixelColor(x, y);
            red = red || (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80);
            grey = grey || pixel == QColor(200, 200, 200);
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(grey);
}

TEST_F(ScoreDialogTest, AFrameBasedRunShowsItsTimeAndCannotAskForAnId)
{
    // With time_based 0 the score is the elapsed time. Here 61234 ms is shown as the score, and
    // the 10000 frame limit follows it.
    settings.time_based = 0;
    settings.max_frames = 10000;
    stats.elapsed_ms.store(61234);
    auto dialog = makeDialog();
    EXPECT_EQ(text(*dialog, ScoreDialog::ControlScore), "[ SCORE: 61234 ms ] - Frames: 10000");
    // A frame-based run cannot be validated, so the email label and field, the fetch button and
    // the id box are all disabled.
    for (int id : {ScoreDialog::ControlEmailLabel, ScoreDialog::ControlEmail, ScoreDialog::ControlGetId,
                   ScoreDialog::ControlId})
        EXPECT_FALSE(dialog->control(id)->isEnabled()) << id;
    // Name, the ControlGpuZ and ControlCpuZ entries, the scores page and OK stay usable.
    for (int id : {ScoreDialog::ControlName, ScoreDialog::ControlGpuZ, ScoreDialog::ControlCpuZ,
                   ScoreDialog::ControlScoresPage, ScoreDialog::ControlOk})
        EXPECT_TRUE(dialog->control(id)->isEnabled()) << id;

    // The windowed form of the resolution line belongs to a run without full screen.
    settings.fullscreen_requested = 0;
    // The dialog is rebuilt because the resolution text comes from the settings given at
    // construction. Without full screen, "(FS)" becomes "(W)".
    EXPECT_EQ(text(*makeDialog(), ScoreDialog::ControlResolution), "Resolution: 1280x1024 (W) - MSAA: 4X");
}

TEST_F(ScoreDialogTest, AnIdFetchedFillsTheBoxAndDisablesTheButton)
{
    auto dialog = makeDialog();
    // keyClicks types the address character by character, as a user would.
    QTest::keyClicks(dialog->field(ScoreDialog::ControlEmail), "fur.fan@example.org");
    // A 70-character name reaches the request as 63 characters.
    dialog->field(ScoreDialog::ControlName)->setText(QString(70, 'n'));
    // A 10000-character paste reaches the request as 126 characters, so this field is cut at a
    // different length than the name.
    dialog->field(ScoreDialog::ControlGpuZ)->setText(QString(10000, 'g')); // pasted
    // The space and underscore arrive unchanged in `sent`, so characters are not filtered at this
    // step.
    QTest::keyClicks(dialog->field(ScoreDialog::ControlCpuZ), "cpu z_1");
    click(*dialog, ScoreDialog::ControlGetId);

    EXPECT_TRUE(messages.boxes().empty());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(text(*dialog, ScoreDialog::ControlId), "TR-0042");
    // After a successful fetch the button is disabled, so a dialog fetches at most one id.
    EXPECT_FALSE(dialog->button(ScoreDialog::ControlGetId)->isEnabled());
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->email, "fur.fan@example.org");
    EXPECT_EQ(sent->name, std::string(63, 'n'));
    EXPECT_EQ(sent->gpuz_id, std::string(126, 'g'));
    EXPECT_EQ(sent->cpuz_id, "cpu z_1");
    // The record carries the run's own values. The 60000 ms run becomes 60 seconds, alongside the
    // 1280 width, 4 samples and full screen.
    EXPECT_EQ(sent->score, 12345);
    EXPECT_EQ(sent->run_seconds, 60);
    EXPECT_EQ(sent->width, 1280);
    EXPECT_EQ(sent->msaa_samples, 4);
    EXPECT_EQ(sent->fullscreen, 1);
}

// The server's pages are UTF-8: an id beyond ASCII shows as written, and
// bytes that do not decode show as the replacement character, each in its
// place, never as other letters.
TEST_F(ScoreDialogTest, AnIdIsShownAsUtf8)
{
    const QString replacement(QChar::ReplacementCharacter);
    struct {
        const char* id;
        QString shown;
    } cases[] = {
        {"TR-Zo\xc3\xab-\xe2\x82\xac" "7", QStringLiteral(u"TR-Zo\u00eb-\u20ac7")},
        {"TR-\xff-1", "TR-" + replacement + "-1"},
        // An id cut inside a character, as the 127-byte limit may cut it:
        // one replacement for each byte left over.
        {"TR-\xe2\x82", "TR-" + replacement + replacement},
        {"TR-\xe9t\xe9", "TR-" + replacement + "t" + replacement}, // Latin-1, not UTF-8
    };
    // Each case builds a new dialog because a successful fetch disables the button on the old one.
    for (const auto& c : cases) {
        answer = {ValidationResult::Sent, c.id};
        auto dialog = makeDialog();
        click(*dialog, ScoreDialog::ControlGetId);
        EXPECT_EQ(text(*dialog, ScoreDialog::ControlId), c.shown) << c.id;
    }
}

TEST_F(ScoreDialogTest, AFailedFetchSaysWhyAndLeavesTheButtonForAnotherTry)
{
    struct {
        ValidationOutcome outcome;
        const char* box;
    } cases[] = {
        {{ValidationResult::NotConnected, ""}, "Connection to Orvane server failed."},
        {{ValidationResult::Sent, ""}, "Could not retrieve validation ID. Sorry..."},
    };
    // Both cases share one dialog, which only works because a failed fetch leaves the button
    // enabled.
    auto dialog = makeDialog();
    for (const auto& c : cases) {
        messages.clear();
        // NotConnected yields the connection message. Sent with an empty id yields the
        // could-not-retrieve message.
        answer = c.outcome;
        click(*dialog, ScoreDialog::ControlGetId);
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Error);
        EXPECT_EQ(messages.boxes()[0].text, c.box);
        EXPECT_TRUE(dialog->button(ScoreDialog::ControlGetId)->isEnabled());
        EXPECT_EQ(text(*dialog, ScoreDialog::ControlId), "");
    }
    EXPECT_EQ(requests, 2);
    // The default name is sent as it stands; an emptied one as nothing.
    EXPECT_EQ(filterValidationField(sent->name), "Anonymous");
    // The answer is still Sent with an empty id, so this third request fails too and the button
    // stays enabled. An empty name filters to "NULL".
    dialog->field(ScoreDialog::ControlName)->clear();
    click(*dialog, ScoreDialog::ControlGetId);
    EXPECT_EQ(filterValidationField(sent->name), "NULL");
}

TEST_F(ScoreDialogTest, ABadEmailIsRefusedBeforeAnythingIsSent)
{
    auto dialog = makeDialog();
    // The four addresses lack an at sign, or contain a space, an underscore or a non-ASCII
    // character. Each is refused with one box and left in the field as typed.
    for (const char* email : {"fur.fan.example.org", "fur fan@example.org", "fur_fan@example.org",
                              "f\xc3\xbcr@example.org"}) {
        messages.clear();
        dialog->field(ScoreDialog::ControlEmail)->setText(QString::fromUtf8(email));
        click(*dialog, ScoreDialog::ControlGetId);
        ASSERT_EQ(messages.boxes().size(), 1u) << email;
        EXPECT_EQ(messages.boxes()[0].text, "Email format not valid!");
        EXPECT_EQ(dialog->field(ScoreDialog::ControlEmail)->text(), QString::fromUtf8(email));
    }
    // No request is made for any of the four addresses.
    EXPECT_EQ(requests, 0);
    // An address whose 127th character would be bad is read as 126: only what
    // is sent is checked.
    dialog->field(ScoreDialog::ControlEmail)->setText("a@" + QString(124, 'b') + "_");
    messages.clear();
    click(*dialog, ScoreDialog::ControlGetId);
    EXPECT_TRUE(messages.boxes().empty());
    EXPECT_EQ(requests, 1);
}

TEST_F(ScoreDialogTest, TheScoresPageOpensOnTheScoreServerAndOkEndsTheDialog)
{
    auto dialog = makeDialog();
    // The address is built from the fixture's host and port, and opening it raises no box.
    click(*dialog, ScoreDialog::ControlScoresPage);
    EXPECT_EQ(opened, std::vector<std::string>{"http://scores.example:8080/benchmarks/tuftrun_scores.php"});
    EXPECT_TRUE(messages.boxes().empty());

    // A zero-delay timer on the dialog runs only once exec's event loop has started, so the clicks
    // happen while the dialog is modal.
    QTimer::singleShot(0, dialog.get(), [&] {
        // The dialog stays open after the page was opened.
        EXPECT_TRUE(dialog->isVisible());
        click(*dialog, ScoreDialog::ControlScoresPage);
        click(*dialog, ScoreDialog::ControlOk);
    });
    // OK ends exec with 1. Together with the earlier click, the page was opened twice.
    EXPECT_EQ(dialog->exec(), 1);
    EXPECT_EQ(opened.size(), 2u);

    // Escape rejects the same dialog on a second exec, which returns QDialog::Rejected.
    QTimer::singleShot(0, dialog.get(), [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
}

TEST_F(ScoreDialogTest, TheProgramsOwnServicesFetchAnIdFromTheScoreServer)
{
    // The server's answer wraps the id in brackets, and the dialog shows the id without them.
    ScoreTestServer server(ScoreTestServer::silent(), ScoreTestServer::validationAnswer("[TR-LIVE-7]"),
                           ScoreTestServer::Delivery::HeadersThenBody);
    ASSERT_TRUE(server.running());
    // The dereference assumes the server's own address parses.
    settings.score_server = *parseScoreServer(server.address());
    // This dialog uses the program's real services pointed at the local server instead of the
    // fixture's lambdas.
    ScoreDialog dialog(settings, stats, summary, systemScoreDialogServices(settings.score_server));
    click(dialog, ScoreDialog::ControlGetId);
    EXPECT_TRUE(messages.boxes().empty());
    EXPECT_EQ(text(dialog, ScoreDialog::ControlId), "TR-LIVE-7");
    ASSERT_EQ(server.validationQueries().size(), 1u);
    // An rfind at position 0 is a starts-with check. The query's prefix carries the run's 12345,
    // 60, 1280, 1024 and 4 in that order.
    EXPECT_EQ(server.validationQueries()[0].rfind("vd=0|12345|60|1|1280|1024|4|1|", 0), 0u);
}

TEST(UnattendedScoreDialog, ItsLinesGoToTheTerminalAndNoIdIsFetched)
{
    RunSettings settings;
    settings.setDefaults(2);
    settings.applyCommandLine();
    settings.unattended = true;
    // Contest mode on a finished full-screen 320x240 run would show the dialog, but unattended
    // sends its lines to the terminal instead.
    settings.contest_mode = 1;
    settings.fullscreen_requested = 1;
    settings.width = 320;
    settings.height = 240;
    RunStats stats;
    stats.finished.store(true);
    stats.final_frames.store(77);
    SystemSummary summary;
    std::snprintf(summary.renderer, sizeof summary.renderer, "Test Renderer");
    std::snprintf(summary.system_memory, sizeof summary.system_memory, "2048 MB");
    // A server that would answer a validation request: none may come.
    ScoreTestServer server(ScoreTestServer::silent(), ScoreTestServer::validationAnswer("[X]"));
    settings.score_server = *parseScoreServer(server.address());

    testsupport::MessageRecorder messages;
    ContestReportSteps steps = defaultContestReportSteps([] { return timerCheckSane; });
    // postRunTimerCheck is replaced so the report reaches the dialog step with a sane result and
    // no network check.
    steps.postRunTimerCheck = [] { return timerCheckSane; };
    testing::internal::CaptureStdout();
    steps.openScoreDialog(settings, stats, summary);
    const std::string out = testing::internal::GetCapturedStdout();
    // Machine lines print with their label before the value, and missing values leave nothing
    // after the colon. The frame rates are 0 because this run's stats never set them.
    EXPECT_EQ(out, "  Tuftrun v1.6.0  \n[ SCORE: 77 ovMarks ] - Time: 60000 ms\nScore VALID - Timer Sanity Check OK\n"
                   "Resolution: 320x240 (FS) - MSAA: 0X\nFPS: min=0  max=0  avg=0\nRenderer: Test Renderer\n"
                   "Graphics Drivers: \nCPU: \nCPU Speed: \nSystem Memory: 2048 MB\nOperating System: \n");
    EXPECT_TRUE(messages.boxes().empty());
    EXPECT_EQ(server.connectionCount(), 0);
}
