#include "platform/tcp_client.h"
#include "tests/integration/x11_selection.h"
#include "tests/server/raw_http.h"
#include "tests/server/server_process.h"
#include "tests/support/browser_stand_in.h"
#include "tests/support/child_process.h"
#include "tests/support/text_files.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ChildResult;
using testsupport::occurrences;

namespace {

// The renderer as it travels in the validation data line: the line carries
// letters, digits, blanks and "@/.-" only, so a renderer such as
// "llvmpipe (LLVM 15.0.6, 256 bits)" reaches the server without its
// parentheses and commas.
std::string asTheDataLineCarriesIt(const std::string& text)
{
    std::string kept;
    for (unsigned char c : text)
        if (std::isalnum(c) || c == ' ' || c == '@' || c == '/' || c == '.' || c == '-')
            kept += char(c);
    return kept;
}

} // namespace

// The whole contest against the real score server: the timer checks before and
// after a full-screen run, the score dialog's "Get Validation ID", and the
// fetched id on the server's pages with this run's figures and machine.
TEST(ContestAgainstTheScoreServer, TheIdShownInTheDialogIsTheRunOnTheServersPages)
{
    const std::string dir = testsupport::makeTempDir("contest-e2e");
    ASSERT_FALSE(dir.empty());
    servertest::ServerProcess server(dir, {"--database", dir + "/scores.sqlite"});
    ASSERT_TRUE(server.started()) << server.log();
    const std::string address = "127.0.0.1:" + std::to_string(server.port());

    testsupport::XvfbServer xvfb(320, 240);
    ASSERT_TRUE(xvfb.running());
    const std::string display = xvfb.display();
    const std::string opened = dir + "/opened-addresses.txt";
    const std::string browserDir = testsupport::makeBrowserStandIn(dir, opened);

    std::atomic<bool> dialogSeen{false};
    std::atomic<int> windowsAfterFetch{-1};
    std::mutex shownMutex;
    std::optional<std::string> shownId;
    auto driveDialog = [&](int pid) {
        auto xdotool = [&](std::vector<std::string> arguments) { return testsupport::xdotool(display, std::move(arguments)); };
        // The full-screen window shares the caption of the dialog and the
        // message boxes; only windows of another size than the screen count.
        auto captionedWindows = [&] {
            return testsupport::visibleWindowsTitled(display, pid, "Orvane Tuftrun", 320, 240);
        };
        // Both timer checks (two requests each) come before the dialog.
        const std::string dialog = testsupport::waitForWindowTitled(
            display, pid, "Orvane Tuftrun", 320, 240,
            [&] { return occurrences(server.log(), " GET /benchmarks/timer.php 200\n") >= 4; }, 400);
        if (dialog.empty())
            return;
        dialogSeen.store(true);
        std::this_thread::sleep_for(500ms);
        xdotool({"windowfocus", "--sync", dialog});
        // The e-mail entry has the focus and "Get Validation ID" follows it.
        xdotool({"key", "Tab"});
        xdotool({"key", "space"});
        // Once the server has answered the request (a loaded machine may take
        // longer than any fixed wait), an error box would come within the
        // client's own limit for the answer: watched for that long.
        const auto answeredBy = std::chrono::steady_clock::now() + 20s;
        while (occurrences(server.log(), " GET /benchmarks/validate_tuftrun.php 200\n") < 1 &&
               std::chrono::steady_clock::now() < answeredBy)
            std::this_thread::sleep_for(100ms);
        const auto boxBy = std::chrono::steady_clock::now() + platform::defaultAnswerLimit;
        int windows = int(captionedWindows().size());
        while (windows == 1 && std::chrono::steady_clock::now() < boxBy) {
            std::this_thread::sleep_for(100ms);
            windows = int(captionedWindows().size());
        }
        windowsAfterFetch.store(windows);
        // The fetched id disables the button, which hands the focus on to the
        // name; three Tabs pass the two optional ids and reach the id box.
        xdotool({"key", "Tab", "Tab", "Tab"});
        xdotool({"key", "ctrl+a", "ctrl+c"});
        std::optional<std::string> copied = testsupport::clipboardText(display);
        {
            std::lock_guard lock(shownMutex);
            shownId = copied;
        }
        // The scores page button follows the id box; back on the id box,
        // Return is the dialog's OK.
        xdotool({"key", "Tab", "space"});
        // The page is opened once the stand-in browser wrote down its address.
        testsupport::waitForFile(opened, 10s);
        xdotool({"key", "shift+Tab"});
        xdotool({"key", "Return"});
    };

    const char* path = std::getenv("PATH");
    ChildResult run = testsupport::runTuftrun(
        display,
        {"/nogui", "/fullscreen", "/width=320", "/height=240", "/contest_mode=1", "/max_time=1500",
         "/score_server=" + address},
        dir, {{"PATH", browserDir + ":" + (path ? path : "/usr/bin:/bin")}}, 60s, driveDialog);

    ASSERT_TRUE(dialogSeen.load()) << run.out << run.err << server.log();
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(windowsAfterFetch.load(), 1) << "an error box beside the dialog";

    // Both timer checks passed: four timer requests, and nothing called the
    // score not valid.
    const std::string serverLog = server.log();
    EXPECT_EQ(occurrences(serverLog, " GET /benchmarks/timer.php 200\n"), 4u) << serverLog;
    EXPECT_EQ(occurrences(serverLog, " GET /benchmarks/validate_tuftrun.php 200\n"), 1u) << serverLog;
    EXPECT_EQ(run.out.find("NOT VALID"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("NOT VALID"), std::string::npos) << run.err;

    // The score log line of this run.
    const std::string scoreLog = testsupport::readFile(dir + "/Tuftrun-Scores.txt");
    std::smatch logged;
    ASSERT_TRUE(std::regex_search(
        scoreLog, logged,
        std::regex(R"(\[Score=([0-9]+)\] - \[DurationInMs=1500\] - \[Resolution=320x240\] - \[MSAA=0X\] - \[Mode=Fullscreen\])")))
        << scoreLog;
    const int score = std::stoi(logged[1]);

    std::optional<std::string> id;
    {
        std::lock_guard lock(shownMutex);
        id = shownId;
    }
    ASSERT_TRUE(id.has_value()) << "nothing copied from the id box";
    ASSERT_TRUE(std::regex_match(*id, std::regex("[A-Za-z0-9_-]{1,64}"))) << *id;

    // The machine's renderer, asked of the same X server by another program.
    ChildResult glxinfo = testsupport::runOnDisplay("/usr/bin/glxinfo", {"-B"}, display);
    ASSERT_EQ(glxinfo.exitStatus, 0) << glxinfo.err;
    const std::string renderer = testsupport::valueAfter(glxinfo.out, "OpenGL renderer string: ");
    ASSERT_FALSE(renderer.empty()) << glxinfo.out;

    auto expectThisRun = [&](const nlohmann::json& entry, const std::string& where) {
        EXPECT_EQ(entry.value("id", ""), *id) << where;
        EXPECT_EQ(entry.value("score", -1), score) << where;
        EXPECT_EQ(entry.value("width", 0), 320) << where;
        EXPECT_EQ(entry.value("height", 0), 240) << where;
        EXPECT_EQ(entry.value("fullscreen", false), true) << where;
        EXPECT_EQ(entry.value("time_based", false), true) << where;
        EXPECT_EQ(entry.value("renderer", ""), asTheDataLineCarriesIt(renderer)) << where;
    };

    const std::string own = servertest::get(server.port(), "/benchmarks/validation/" + *id + ".json");
    ASSERT_EQ(servertest::statusOf(own), 200) << own;
    expectThisRun(nlohmann::json::parse(servertest::bodyOf(own), nullptr, false), "validation/ID.json");

    const std::string list = servertest::get(server.port(), "/benchmarks/scores.json");
    ASSERT_EQ(servertest::statusOf(list), 200) << list;
    const nlohmann::json listed = nlohmann::json::parse(servertest::bodyOf(list), nullptr, false);
    ASSERT_TRUE(listed.is_object() && listed.contains("submissions")) << servertest::bodyOf(list);
    EXPECT_EQ(listed.value("total", -1), 1) << servertest::bodyOf(list);
    const nlohmann::json& entries = listed["submissions"];
    ASSERT_TRUE(entries.is_array()) << servertest::bodyOf(list);
    ASSERT_EQ(entries.size(), 1u) << servertest::bodyOf(list);
    expectThisRun(entries[0], "scores.json");

    const std::string page = servertest::get(server.port(), "/benchmarks/tuftrun_scores.php");
    ASSERT_EQ(servertest::statusOf(page), 200) << page;
    EXPECT_NE(page.find("<a href=\"validation/" + *id + "\">" + std::to_string(score) + "</a>"), std::string::npos)
        << page;

    // "Visit Scores Page" opens this server's score list.
    EXPECT_EQ(testsupport::readFile(opened), "http://" + address + "/benchmarks/tuftrun_scores.php\n");

    EXPECT_EQ(server.stop(), 0) << server.log();
}
