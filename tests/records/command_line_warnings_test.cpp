/*
 * Checks that commandLineWarnings quotes each argument the run cannot use as typed and says what
 * is used instead, and that usable command lines give no warning. warningsFor runs the arguments
 * through the same steps as the program. It sets defaults for a processor count, parses the joined
 * command line text, then hands both the raw arguments and the parsed settings to the checker. A
 * warning can therefore depend on how the parser read a word as well as on the word itself. The
 * last test walks the help text so that every option it lists is known to the checker.
 */
#include "records/command_line_warnings.h"
#include "records/run_settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The arguments as the program gets them, parsed as it parses them, then
// checked.
std::vector<std::string> warningsFor(const std::vector<std::string>& arguments, unsigned processors = 2)
{
    // The program name comes first, as in main's argv, so commandLineText sees the arguments from
    // index 1.
    std::vector<const char*> argv{"tuftrun"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    RunSettings settings;
    // Defaults come before parsing so every option left out still holds a value. The processor
    // count also bounds the affinity masks the checker accepts.
    settings.setDefaults(processors);
    // The arguments are joined into one text, so a blank inside an argument makes two words of it,
    // as the "/width=800 oops" case shows.
    settings.parseCommandLine(commandLineText(int(argv.size()), argv.data()).c_str());
    // The raw arguments are passed too, so warnings can quote them exactly as typed.
    return commandLineWarnings(arguments, settings, processors);
}

using Lines = std::vector<std::string>;

TEST(CommandLineWarnings, MistypedOptionsAreNamedAsTyped)
{
    struct Case {
        std::vector<std::string> arguments;
        Lines expected;
    };
    // Each case lists the arguments and the warnings expected, in order. In "/width=\r\n700", "%d"
    // reads 700 across the line break, so the later "/width=9" is a second occurrence. In
    // "/width=\n0", the newline is quoted as a blank and 0 is read, which is below 1 and gives
    // 640. In "/width=/height=600", "/width=" meets '/' and reads no number.
    const Case cases[] = {
        {{"/nogui", "--width", "200"},
         {"\"--width\" needs its value right after \"=\" (--width=VALUE); it is ignored",
          "\"200\" is no option; it is ignored (see --help)"}},
        {{"/nogui", "/WIDTH=200"}, {"\"/WIDTH=200\" is no option; it is ignored (see --help)"}},
        {{"/nogui", "--widht=200"}, {"\"--widht=200\" is no option; it is ignored (see --help)"}},
        {{"/nogui", "nogui"}, {"\"nogui\" is no option; it is ignored (see --help)"}},
        {{"/nogui", "/score_server"},
         {"\"/score_server\" needs its value right after \"=\" (/score_server=VALUE); it is ignored"}},
        // An option found inside a longer word still counts; only the rest is
        // no option.
        {{"/nogui", "garbage/msaa=4trailing"},
         {"\"garbage\" in \"garbage/msaa=4trailing\" is no option; it is ignored (see --help)",
          "\"trailing\" in \"garbage/msaa=4trailing\" is no option; it is ignored (see --help)"}},
        {{"/nogui/noscorex"}, {"\"x\" in \"/nogui/noscorex\" is no option; it is ignored (see --help)"}},
        // An argument with a blank in it is two words of the command line.
        {{"/nogui", "/width=800 oops"}, {"\"oops\" is no option; it is ignored (see --help)"}},
        // Only the first occurrence counts.
        {{"/nogui", "/width=640", "--width=320"},
         {"\"--width=320\" is ignored: only the first /width= on the command line counts"}},
        {{"/nogui", "/width=abc"}, {"\"/width=abc\" gives no whole number (/width=N); 1280 is used"}},
        // "%d" reads across blanks; the warning stays on one line.
        {{"/nogui", "/width=\r\n700", "/width=9"},
         {"\"/width=9\" is ignored: only the first /width= on the command line counts"}},
        {{"/nogui", "/width=\n0"}, {"\"/width= 0\" is below 1: 640 is used instead"}},
        {{"/nogui", "/max_time="}, {"\"/max_time=\" gives no whole number (/max_time=N); 60000 is used"}},
        {{"/nogui", "/width=/height=600"}, {"\"/width=\" gives no whole number (/width=N); 1280 is used"}},
    };
    for (const Case& c : cases) {
        // Brackets keep blanks and line breaks inside one argument visible in a failure message.
        std::ostringstream trace;
        for (const std::string& argument : c.arguments)
            trace << "[" << argument << "]";
        SCOPED_TRACE(trace.str());
        EXPECT_EQ(warningsFor(c.arguments), c.expected);
    }
}

TEST(CommandLineWarnings, ValuesTheRunDoesNotUseAsGivenSayWhatIsUsed)
{
    struct Case {
        std::vector<std::string> arguments;
        Lines expected;
        // Two processors unless a case says otherwise; with three, mask 4 names processor 2, which
        // exists, so that case expects no warning.
        unsigned processors = 2;
    };
    // Negative limits are read as unsigned 32-bit counts: -1000 gives 4294967296 - 1000 =
    // 4294966296 ms, about 49.7 days, and -5 frames gives 4294967291. Without /nogui the startup
    // dialog chooses the run, so each value option is reported as unused instead of being checked.
    const Case cases[] = {
        {{"/nogui", "/msaa=3"},
         {"\"/msaa=3\" is no multisample count (2, 4, 8, 16, ...): the graphics driver rounds it up to a count "
          "it has, at most its largest (the score log's MSAA shows the count used)"}},
        {{"/nogui", "/msaa=-2"}, {"\"/msaa=-2\" is negative: no multisampling (0) is used instead"}},
        {{"/nogui", "/max_time=-1000"},
         {"\"/max_time=-1000\" is negative: it is read as 4294966296 ms (about 49 days), so the run goes on "
          "until you end it"}},
        {{"/nogui", "/max_time=0"}, {"\"/max_time=0\" gives no time limit: 60000 ms is used instead"}},
        {{"/nogui", "/max_frames=-5"},
         {"\"/max_frames=-5\" is negative: it is read as 4294967291 frames, so the run goes on until you end it"}},
        {{"/nogui", "/width=0"}, {"\"/width=0\" is below 1: 640 is used instead"}},
        {{"/nogui", "/fullscreen", "/height=-3"}, {"\"/height=-3\" is below 1: 480 is used instead"}},
        {{"/nogui", "/width=-5"},
         {"\"/width=-5\" is below 1: a window of that size does not fit the desktop, so the run is refused"}},
        {{"/nogui", "--height=9000"}, {"\"--height=9000\" is above 8192: 8192 is used instead"}},
        {{"/nogui", "/run_mode=3"},
         {"\"/run_mode=3\" is neither 1 (Benchmarking) nor 2 (Stability Test): a Stability Test is run"}},
        {{"/nogui", "/contest_mode=2"},
         {"\"/contest_mode=2\" is neither 0 (off) nor 1 (on): only part of the contest checks apply; give "
          "/contest_mode=1 for contest mode"}},
        {{"/nogui", "/app_thread_priority=5"},
         {"\"/app_thread_priority=5\" is no thread priority (-15, -2, -1, 0, 1, 2 or 15): the thread keeps its "
          "normal priority"}},
        {{"/app_process_priority=33"},
         {"\"/app_process_priority=33\" is no priority class (64, 16384, 32, 32768, 128 or 256): the process "
          "keeps its normal priority"}},
        {{"/app_cpu_affinity=0", "/rendering_cpu_affinity=1"},
         {"\"/app_cpu_affinity=0\" selects no processor: the process keeps the processors it started with"}},
        {{"/app_cpu_affinity=4"},
         {"\"/app_cpu_affinity=4\" selects a processor this machine (2 processors) does not have: the process "
          "keeps the processors it started with"}},
        {{"/app_cpu_affinity=4"}, {}, 3},
        {{"/rendering_cpu_affinity=2"},
         {"\"/rendering_cpu_affinity=2\" selects a processor outside the process's mask 1: the rendering thread "
          "runs on the process's processors"}},
        {{"/app_cpu_affinity=3", "/rendering_cpu_affinity=0"},
         {"\"/rendering_cpu_affinity=0\" selects no processor: the rendering thread runs on the process's "
          "processors"}},
        {{"/nogui", "/run_mode=2", "/check_interval=-1"},
         {"\"/check_interval=-1\" is negative: no check frames are drawn"}},
        {{"/nogui", "/check_interval=5"},
         {"\"/check_interval=5\" is not used: check frames are drawn in Stability Test runs only"}},
        // The startup dialog starts from values of its own.
        {{"/width=800", "--fullscreen", "/max_time=-1"},
         {"\"/width=800\" is not used: the startup dialog chooses the run (add /nogui to run from the command "
          "line)",
          "\"--fullscreen\" is not used: the startup dialog chooses the run (add /nogui to run from the command "
          "line)",
          "\"/max_time=-1\" is not used: the startup dialog chooses the run (add /nogui to run from the command "
          "line)"}},
    };
    for (const Case& c : cases) {
        std::ostringstream trace;
        for (const std::string& argument : c.arguments)
            trace << "[" << argument << "]";
        SCOPED_TRACE(trace.str());
        EXPECT_EQ(warningsFor(c.arguments, c.processors), c.expected);
    }
}

TEST(CommandLineWarnings, UsableCommandLinesGiveNone)
{
    // "/max_time=0" is fine beside a frame limit, and "-1" is fine in a Stability Test. "/width="
    // followed by "700" as its own argument works because the joined text puts a blank between
    // them and "%d" skips it. A switch given twice is not a duplicate warning.
    const std::vector<std::string> cases[] = {
        {},
        {"/nogui", "/width=800", "/height=600", "/msaa=4", "/max_time=5000", "/run_mode=1", "/contest_mode=0"},
        {"--nogui", "--width=800", "--max_frames=100", "/max_time=0"}, // a frame-based run has no time limit
        {"/nogui", "/run_mode=2", "/max_time=-1"},                     // a Stability Test has no limit at all
        {"/width=800/height=600", "/nogui"},                           // options need no blank between them
        {"/nogui", "/width=", "700"},                                  // "%d" skips blanks
        {"/nogui", "/width=+12"},
        {"/app_process_priority=128", "/app_thread_priority=-15", "/rendering_thread_priority=15",
         "/app_cpu_affinity=3", "/rendering_cpu_affinity=2"},
        {"/xtreme_burning", "/log_temperature", "/log_score", "/disable_catalyst_warning", "/add_post_processing",
         "/no_gl3_ctx", "/nomenubar", "/noscore", "/unattended", "/quiet", "/score_server=scores.example:8080"},
        {"/nogui", "/nogui"}, // a switch given twice does the same
        {"/nogui", "--results=run.json", "/frame_log=/tmp/frames.csv"},
        {"/nogui", "/run_mode=2", "/check_interval=0", "/save_errors"},
        {"/check_interval=3"}, // the dialog may choose a Stability Test
    };
    for (const auto& arguments : cases) {
        std::ostringstream trace;
        for (const std::string& argument : arguments)
            trace << "[" << argument << "]";
        SCOPED_TRACE(trace.str());
        EXPECT_EQ(warningsFor(arguments), Lines{});
    }
}

// Every option the help lists is a known word: an option added to the parser
// and its help but not here would be called "no option".
TEST(CommandLineWarnings, EveryOptionOfTheHelpIsKnown)
{
    // Reads the help line by line, taking leading words that start with '/' or '-' as options; the
    // first other word ends that line's options.
    std::istringstream help(commandLineHelp());
    std::string line;
    int options = 0;
    while (std::getline(help, line)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word.empty() || (word[0] != '/' && word[0] != '-'))
                break;
            // A trailing comma is dropped so that options listed side by side on one line are each
            // checked alone.
            if (word.back() == ',')
                word.pop_back();
            // Any text after '=' becomes "1", except for /score_server=, which gets "localhost".
            // Each option then carries a value, so warnings about the value itself are allowed and
            // only "is no option" or "needs its value" fail.
            if (const size_t equals = word.find('='); equals != std::string::npos)
                word = word.substr(0, equals + 1) + (word.compare(0, 14, "/score_server=") == 0 ? "localhost" : "1");
            ++options;
            SCOPED_TRACE(word);
            for (const std::string& warning : warningsFor({"/nogui", word})) {
                EXPECT_EQ(warning.find("is no option"), std::string::npos) << warning;
                EXPECT_EQ(warning.find("needs its value"), std::string::npos) << warning;
            }
        }
    }
    // A floor on the count keeps the test from passing when the help's layout no longer yields
    // option words.
    EXPECT_GE(options, 26);
}

} // namespace
