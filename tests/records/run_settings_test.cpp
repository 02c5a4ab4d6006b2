/*
 * Tests how RunSettings turns command-line text into settings in two steps. setDefaults and then
 * parseCommandLine fill the command_line copy of the valued options and set switches, priorities,
 * affinities and file paths directly. applyCommandLine afterwards copies the command_line values
 * into the active fields, with its own rules for the time limit. clampWindowSize bounds the window
 * size separately, and commandLineText builds the parsed text from argv.
 */
#include "records/run_settings.h"

#include <gtest/gtest.h>

namespace {

// Defaults go first so that every option the text leaves out keeps its default; processors only
// feeds the rendering affinity default. No applyCommandLine here, so width, run_mode and the like
// stay in command_line until a test copies them.
RunSettings parsed(const char* commandLine, unsigned processors = 2)
{
    RunSettings settings;
    settings.setDefaults(processors);
    settings.parseCommandLine(commandLine);
    return settings;
}

TEST(RunSettings, EmptyCommandLineGivesTheDefaultWindowedBenchmark)
{
    // An empty string and a null pointer must give the same result; the cast lets the braced list
    // deduce one element type, const char*, for both.
    for (const char* commandLine : {"", static_cast<const char*>(nullptr)}) {
        RunSettings settings = parsed(commandLine);
        settings.applyCommandLine();
        EXPECT_TRUE(settings.startup_dialog);
        EXPECT_TRUE(settings.menu_bar);
        EXPECT_TRUE(settings.show_score);
        EXPECT_FALSE(settings.version_only);
        EXPECT_FALSE(settings.quiet);
        EXPECT_EQ(settings.width, 1280);
        EXPECT_EQ(settings.height, 1024);
        EXPECT_EQ(settings.fullscreen, 0);
        EXPECT_EQ(settings.fullscreen_requested, 0);
        EXPECT_EQ(settings.run_mode, 1);
        EXPECT_EQ(settings.time_based, 1);
        EXPECT_EQ(settings.max_time, 60000);
        EXPECT_EQ(settings.max_frames, 0);
        EXPECT_EQ(settings.msaa, 0);
        EXPECT_EQ(settings.contest_mode, 0);
        EXPECT_EQ(settings.app_process_priority, 0x20u);
        EXPECT_EQ(settings.app_cpu_affinity, 1u);
        EXPECT_TRUE(settings.gl3_context);
        EXPECT_TRUE(settings.catalyst_warning);
    }
}

TEST(RunSettings, RenderingAffinityDefaultDependsOnProcessorCount)
{
    // Per these cases, one processor gives rendering affinity 1, and any count from two up (2 and
    // 16 here) gives 2.
    EXPECT_EQ(parsed("", 1).rendering_cpu_affinity, 1u);
    EXPECT_EQ(parsed("", 2).rendering_cpu_affinity, 2u);
    EXPECT_EQ(parsed("", 16).rendering_cpu_affinity, 2u);
}

// A pointer to a member of RunSettings::CommandLine lets one table check different int options;
// the loop reads the field through command_line.*field.
struct ValuedCase {
    const char* commandLine;
    int RunSettings::CommandLine::*field;
    int expected;
};

TEST(RunSettings, ValuedOptionsAreFoundBySubstringAndReadLikeScanf)
{
    using CL = RunSettings::CommandLine;
    // Per this table, an option name is matched case-sensitively anywhere in the text, even inside
    // another word. The first occurrence wins, the number stops at the first non-digit (+12x gives
    // 12), text with no number keeps 1280, and a value too large for an int comes out as
    // 2147483647.
    const ValuedCase cases[] = {
        {"/width=800/height=600", &CL::width, 800}, // no blank needed between options
        {"/width=800/height=600", &CL::height, 600},
        {"/width=", &CL::width, 1280},              // no digits: keeps the default
        {"/width=abc", &CL::width, 1280},
        {"/width=640 /width=320", &CL::width, 640}, // first occurrence counts
        {"/WIDTH=640", &CL::width, 1280},           // case-sensitive
        {"/width= 700", &CL::width, 700},           // %d skips blanks
        {"/width=-5", &CL::width, -5},
        {"/width=+12x", &CL::width, 12},
        {"garbage/msaa=4trailing", &CL::msaa, 4},   // inside a longer word
        {"/run_mode=2", &CL::run_mode, 2},
        {"/contest_mode=1", &CL::contest_mode, 1},
        {"/max_time=-1", &CL::max_time, -1},
        {"/max_frames=500", &CL::max_frames, 500},
        {"/width=99999999999", &CL::width, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(parsed(c.commandLine).command_line.*c.field, c.expected);
    }
}

TEST(RunSettings, PlacementAndSwitches)
{
    // Switches and placement options land directly in their fields at parse time. /fullscreen only
    // sets command_line.fullscreen and fullscreen_requested; the active fullscreen waits for
    // applyCommandLine.
    RunSettings settings = parsed("/app_thread_priority=2 /rendering_thread_priority=-15 /app_process_priority=128 "
                                  "/app_cpu_affinity=3 /rendering_cpu_affinity=1 /nogui /nomenubar /noscore "
                                  "/fullscreen /xtreme_burning /log_temperature /log_score "
                                  "/disable_catalyst_warning /add_post_processing /no_gl3_ctx /quiet");
    EXPECT_EQ(settings.app_thread_priority, 2);
    EXPECT_EQ(settings.rendering_thread_priority, -15);
    EXPECT_EQ(settings.app_process_priority, 128u);
    EXPECT_EQ(settings.app_cpu_affinity, 3u);
    EXPECT_EQ(settings.rendering_cpu_affinity, 1u);
    EXPECT_FALSE(settings.startup_dialog);
    EXPECT_FALSE(settings.menu_bar);
    EXPECT_FALSE(settings.show_score);
    EXPECT_TRUE(settings.quiet);
    EXPECT_EQ(settings.command_line.fullscreen, 1);
    EXPECT_EQ(settings.fullscreen_requested, 1);
    EXPECT_EQ(settings.xtreme_burning, 1);
    EXPECT_TRUE(settings.log_temperature);
    EXPECT_TRUE(settings.log_score);
    EXPECT_FALSE(settings.catalyst_warning);
    EXPECT_TRUE(settings.add_post_processing);
    EXPECT_FALSE(settings.gl3_context);
}

// A file name runs to the next blank; without the option there is none.
TEST(RunSettings, OutputFilesRunToTheNextBlank)
{
    // The path stops at the first blank or tab, so "out/run 1.json" is cut to "out/run". An option
    // whose value is immediately followed by a blank gives an empty path, the same as leaving the
    // option out.
    const RunSettings given = parsed("/nogui /results=out/run 1.json\t/frame_log=frames.csv");
    EXPECT_EQ(given.results_path, "out/run");
    EXPECT_EQ(given.frame_log_path, "frames.csv");
    const RunSettings empty = parsed("/nogui /results= /width=640");
    EXPECT_EQ(empty.results_path, "");
    EXPECT_EQ(parsed("/nogui").frame_log_path, "");
}

// The box itself is the program's (the integration runs of "/version" see it).
TEST(RunSettings, VersionAsksForTheVersionAndStillReadsTheRest)
{
    // /version sets version_only, but parsing goes on, so /nogui after it and /width before it
    // still take effect.
    RunSettings settings = parsed("/width=800 /version /nogui");
    EXPECT_TRUE(settings.version_only);
    EXPECT_FALSE(settings.startup_dialog);
    EXPECT_EQ(settings.command_line.width, 800);
}

struct CopyCase {
    int maxTime;
    int maxFrames;
    int timeBasedBefore;
    int expectedTimeBased;
    int expectedMaxTime;
};

TEST(RunSettings, CopyStepFillsTheActiveFields)
{
    // Each row holds command_line max_time and max_frames, time_based before the copy, then the
    // expected time_based and max_time. A max_time of 0 becomes 60000 only in a time-based run. A
    // max_frames of 0 forces time_based to 1, while a frame limit alone leaves time_based as it
    // was. max_frames is always copied unchanged.
    const CopyCase cases[] = {
        {0, 0, 1, 1, 60000},       // "/max_time=0" gives a 60 s run
        {-1, 0, 1, 1, -1},         // negative passes through unchanged
        {5000, 0, 0, 1, 5000},     // no frame limit forces time-based
        {0, 100, 1, 1, 60000},     // a frame limit alone does not make the run frame-based
        {0, 100, 0, 0, 0},         // frame-based (chosen elsewhere) keeps its max_time
        {2500, 100, 1, 1, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxTime << "/" << c.maxFrames << "/" << c.timeBasedBefore);
        // The fields are set directly after parsing empty text, so applyCommandLine sees exactly
        // each case's values.
        RunSettings settings = parsed("");
        settings.command_line.max_time = c.maxTime;
        settings.command_line.max_frames = c.maxFrames;
        settings.time_based = c.timeBasedBefore;
        settings.applyCommandLine();
        EXPECT_EQ(settings.time_based, c.expectedTimeBased);
        EXPECT_EQ(settings.max_time, c.expectedMaxTime);
        EXPECT_EQ(settings.max_frames, c.maxFrames);
    }
}

TEST(RunSettings, CopyStepTakesEveryCommandLineValue)
{
    RunSettings settings = parsed("/width=320 /height=200 /fullscreen /run_mode=2 /contest_mode=1 /msaa=4");
    settings.applyCommandLine();
    EXPECT_EQ(settings.width, 320);
    EXPECT_EQ(settings.height, 200);
    EXPECT_EQ(settings.fullscreen, 1);
    EXPECT_EQ(settings.run_mode, 2);
    EXPECT_EQ(settings.contest_mode, 1);
    EXPECT_EQ(settings.msaa, 4);
}

TEST(RunSettings, ClampBoundsTheWindowSize)
{
    // Per these cases, a width below 1 becomes 640 and a height below 1 becomes 480; above 8192
    // either becomes 8192. The value 1 is kept, so the lower bound is 1.
    struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {0, 0, 640, 480},     {-20, 9000, 640, 8192}, {8192, 8192, 8192, 8192},
        {8193, 1, 8192, 1},   {1, -2147483647 - 1, 1, 480}, {320, 240, 320, 240},
    };
    for (const auto& c : cases) {
        RunSettings settings;
        settings.width = c.width;
        settings.height = c.height;
        settings.clampWindowSize();
        EXPECT_EQ(settings.width, c.expectedWidth) << c.width;
        EXPECT_EQ(settings.height, c.expectedHeight) << c.height;
    }
}

TEST(CommandLineText, ArgumentsJoinedWithDoubleDashAsSlash)
{
    // argv[0] is dropped, a leading "--" becomes "/", and a bare "--" and all other arguments stay
    // as written, each joined by one blank.
    const char* argv[] = {"tuftrun", "--nogui", "/width=800", "--max_time=5000", "--", "x"};
    EXPECT_EQ(commandLineText(6, argv), "/nogui /width=800 /max_time=5000 -- x");
    // The joined text feeds parseCommandLine directly, so "--nogui" acts like "/nogui".
    RunSettings settings = parsed(commandLineText(6, argv).c_str());
    EXPECT_FALSE(settings.startup_dialog);
    EXPECT_EQ(settings.command_line.max_time, 5000);
}

} // namespace
