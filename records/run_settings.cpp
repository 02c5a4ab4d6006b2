/*
 * Turns the program's arguments into a RunSettings. commandLineText joins argv into one text and
 * rewrites a leading "--" as "/". setDefaults gives every option field its value, and
 * parseCommandLine then overwrites whatever the text names. applyCommandLine copies the requested
 * run shape from command_line into the active fields and fills in a time limit; clampWindowSize
 * bounds the active size afterwards. Each option is found by a substring search anywhere in the
 * text. A valued option reads an integer, or a word up to the next blank, right after its "=".
 */
#include "records/run_settings.h"


#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Reads an integer the way sscanf's "%d" does: optional blanks, optional sign,
// decimal digits. Values beyond int wrap like a 32-bit conversion would not be
// well defined, so they saturate instead.
bool readInteger(const char* text, int& value)
{
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text, &end, 10);
    // No digits after the option, as in "/width=" or "/width=abc": nothing is read, so the caller
    // leaves the field at its previous value.
    if (end == text)
        return false;
    // strtoll already saturates at the long long limits on overflow; these two steps bring any
    // result into int, so "/width=99999999999" gives INT_MAX.
    if (parsed > INT_MAX)
        parsed = INT_MAX;
    if (parsed < INT_MIN)
        parsed = INT_MIN;
    value = int(parsed);
    return true;
}

template <typename Field>
void readValuedOption(const char* text, const char* option, Field& field)
{
    // Only the first occurrence counts: with "/width=800 /width=900" the field becomes 800.
    const char* found = std::strstr(text, option);
    if (!found)
        return;
    int value = 0;
    // A failed read leaves the field untouched, keeping what setDefaults or the CommandLine member
    // gave it; Field(value) converts the int to the field's own type.
    if (readInteger(found + std::strlen(option), value))
        field = Field(value);
}

} // namespace

bool commandLineHas(const char* text, const char* option)
{
    // A null text holds no option.
    return text && std::strstr(text, option) != nullptr;
}

std::string commandLineText(int argc, const char* const* argv)
{
    std::string text;
    // Starts at 1 because argv[0] is the program's name, not option text; e.g. {"tuftrun",
    // "--width=800", "/nogui"} gives "/width=800 /nogui".
    for (int i = 1; i < argc; ++i) {
        // The joining blank is where text values stop (readTextOption, the score server), so a
        // value cannot carry a blank from one argument into the next.
        if (!text.empty())
            text += ' ';
        const char* argument = argv[i];
        // Only "--" followed by more characters is rewritten: a bare "--" stays as it is, and "-h"
        // is left alone.
        if (std::strncmp(argument, "--", 2) == 0 && argument[2] != '\0') {
            text += '/';
            text += argument + 2;
        } else {
            text += argument;
        }
    }
    return text;
}

namespace {

// The text after `option` up to the next blank, when the option is given.
void readTextOption(const char* text, const char* option, std::string& value)
{
    if (const char* found = std::strstr(text, option)) {
        const char* begin = found + std::strlen(option);
        // The length may be zero: "/results= /nogui" yields an empty path, the same as not asking
        // for one.
        value.assign(begin, std::strcspn(begin, " \t\r\n"));
    }
}

} // namespace

// Resets each option field the parser can set, plus the server state; the active run fields
// (width, run_mode, max_time and the rest) are left for applyCommandLine to fill.
void RunSettings::setDefaults(unsigned processorCount)
{
    startup_dialog = true;
    menu_bar = true;
    show_score = true;
    version_only = false;
    unattended = false;
    quiet = false;
    offscreen = false;
    list_gpus = false;
    screenshot_every_s = 0;
    gpu = -1;
    command_line = CommandLine{};
    app_thread_priority = 0;
    rendering_thread_priority = 0;
    app_process_priority = 0x20;
    // Affinity masks are bit sets: the process takes bit 0, and the rendering thread takes bit 1
    // (the second processor) when there is one, so the two threads start apart; with one processor
    // both use mask 1.
    app_cpu_affinity = 1;
    rendering_cpu_affinity = processorCount > 1 ? 2 : 1;
    xtreme_burning = 0;
    log_temperature = false;
    log_score = false;
    catalyst_warning = true;
    add_post_processing = false;
    gl3_context = true;
    check_interval_s = 10;
    save_errors = false;
    fullscreen_requested = 0;
    // No command-line option changes time_based; parseCommandLine leaves it at this value.
    time_based = 1;
    score_server = defaultScoreServer();
    // Clears a malformed server text kept by an earlier parseCommandLine, so it does not outlive a
    // reset.
    malformed_score_server.reset();
    results_path.clear();
    frame_log_path.clear();
}

void RunSettings::parseCommandLine(const char* text)
{
    // A null text leaves every field as setDefaults put it.
    if (!text)
        return;
    // The entry has already chosen terminal-only messages by the same search,
    // before anything could be shown.
    if (commandLineHas(text, "/unattended"))
        unattended = true;
    if (commandLineHas(text, "/version"))
        version_only = true;
    if (commandLineHas(text, "/nogui"))
        startup_dialog = false;
    if (commandLineHas(text, "/nomenubar"))
        menu_bar = false;
    if (commandLineHas(text, "/noscore"))
        show_score = false;
    if (commandLineHas(text, "/quiet"))
        quiet = true;
    // Forces startup_dialog off and unattended on, whatever /nogui and /unattended said.
    if (commandLineHas(text, "/offscreen")) {
        // Nothing can be shown: no dialog, and every message on the terminal.
        offscreen = true;
        startup_dialog = false;
        unattended = true;
    }
    if (commandLineHas(text, "/list_gpus"))
        list_gpus = true;
    readValuedOption(text, "/screenshot_every=", screenshot_every_s);
    readValuedOption(text, "/gpu=", gpu);
    // Bounds only from below: an index under -1 becomes -1 (the default device), and a negative
    // interval becomes 0 (no screenshots); large values pass through unchanged.
    if (gpu < -1)
        gpu = -1;
    if (screenshot_every_s < 0)
        screenshot_every_s = 0;
    // fullscreen_requested is set alongside the request so that a later fallback to a window still
    // knows full screen was asked for.
    if (commandLineHas(text, "/fullscreen")) {
        command_line.fullscreen = 1;
        fullscreen_requested = 1;
    }
    // These run-shape options go into command_line only and reach the active fields through
    // applyCommandLine.
    readValuedOption(text, "/width=", command_line.width);
    readValuedOption(text, "/height=", command_line.height);
    readValuedOption(text, "/msaa=", command_line.msaa);
    readValuedOption(text, "/run_mode=", command_line.run_mode);
    readValuedOption(text, "/contest_mode=", command_line.contest_mode);
    readValuedOption(text, "/max_time=", command_line.max_time);
    readValuedOption(text, "/max_frames=", command_line.max_frames);
    readValuedOption(text, "/app_thread_priority=", app_thread_priority);
    readValuedOption(text, "/rendering_thread_priority=", rendering_thread_priority);
    readValuedOption(text, "/app_process_priority=", app_process_priority);
    readValuedOption(text, "/app_cpu_affinity=", app_cpu_affinity);
    readValuedOption(text, "/rendering_cpu_affinity=", rendering_cpu_affinity);
    if (commandLineHas(text, "/xtreme_burning"))
        xtreme_burning = 1;
    if (commandLineHas(text, "/log_temperature"))
        log_temperature = true;
    if (commandLineHas(text, "/log_score"))
        log_score = true;
    if (commandLineHas(text, "/disable_catalyst_warning"))
        catalyst_warning = false;
    if (commandLineHas(text, "/add_post_processing"))
        add_post_processing = true;
    if (commandLineHas(text, "/no_gl3_ctx"))
        gl3_context = false;
    // Not bounded: 0 or a negative value makes checksFrames false.
    readValuedOption(text, "/check_interval=", check_interval_s);
    if (commandLineHas(text, "/save_errors"))
        save_errors = true;
    // The value ends at the first blank. If it does not parse, score_server keeps its default and
    // the text is kept in malformed_score_server; e.g. "/score_server=host:0" fails on port 0 and
    // is kept.
    if (const char* found = std::strstr(text, "/score_server=")) {
        const char* value = found + std::strlen("/score_server=");
        const std::string given(value, std::strcspn(value, " \t\r\n"));
        if (auto server = parseScoreServer(given))
            score_server = *server;
        else
            malformed_score_server = given;
    }
    readTextOption(text, "/results=", results_path);
    readTextOption(text, "/frame_log=", frame_log_path);
}

void RunSettings::applyCommandLine()
{
    // Plain copies: fullscreen is 1 only if /fullscreen was given, and run_mode is taken as given,
    // even outside 1 and 2.
    width = command_line.width;
    height = command_line.height;
    fullscreen = command_line.fullscreen;
    run_mode = command_line.run_mode;
    contest_mode = command_line.contest_mode;
    msaa = command_line.msaa;
    max_time = command_line.max_time;
    max_frames = command_line.max_frames;
    // No frame limit makes the run time-based, and a zero time limit then becomes 60 s; e.g.
    // "/max_frames=0 /max_time=0" ends with time_based 1 and max_time 60000.
    if (max_frames == 0) {
        time_based = 1;
        if (max_time == 0)
            max_time = 60000;
    } else if (isTimeBased() && max_time == 0) {
        max_time = 60000;
    }
}

void RunSettings::clampWindowSize()
{
    // Each axis on its own: zero or less falls back to 640 or 480, and anything above 8192 is cut
    // to 8192; e.g. width 0 and height 9000 become 640 x 8192.
    if (width < 1)
        width = 640;
    else if (width > 8192)
        width = 8192;
    if (height < 1)
        height = 480;
    else if (height > 8192)
        height = 8192;
}

const char* commandLineHelp()
{
    // The defaults in parentheses repeat those of setDefaults and RunSettings::CommandLine; keep
    // both in step when either changes.
    return "Usage: tuftrun [options]\n"
           "Options are found anywhere in the command line; \"--name\" is the same as \"/name\".\n"
           "\n"
           "  /nogui                       start the run at once, without the startup dialog\n"
           "  /nomenubar                   no menu bar on the windowed main window\n"
           "  /noscore                     do not show the result box (the score is still logged)\n"
           "  /version                     show the version and end\n"
           "  /unattended                  show no message windows; messages go to the terminal only\n"
           "  /quiet                       no progress line on the terminal during a /nogui run\n"
           "  /offscreen                   no window and no display server: render off screen through EGL\n"
           "                               (implies /nogui and /unattended)\n"
           "  /list_gpus                   print the EGL devices (index, renderer, PCI ids, DRM node) and end\n"
           "  /gpu=N                       with /offscreen: render on EGL device N (see /list_gpus)\n"
           "  /screenshot_every=SECONDS    with /offscreen: a Stability Test screenshot every SECONDS seconds\n"
           "  /fullscreen                  full-screen run at the run's resolution\n"
           "  /width=N  /height=N          window or full-screen size in pixels (1280 x 1024)\n"
           "  /msaa=N                      multisample count, 0 = none (0)\n"
           "  /run_mode=N                  1 Benchmarking, 2 Stability Test (1)\n"
           "  /contest_mode=N              1 contest mode, 0 off (0)\n"
           "  /max_time=MS                 time limit of a Benchmarking run in ms (60000)\n"
           "  /max_frames=N                frame limit of a frame-based run (0)\n"
           "  /app_process_priority=N      process priority class: 64 idle, 16384 below normal,\n"
           "                               32 normal, 32768 above normal, 128 high, 256 realtime (32)\n"
           "  /app_thread_priority=N       main thread priority: -15, -2, -1, 0, 1, 2, 15 (0)\n"
           "  /rendering_thread_priority=N rendering thread priority, same values (0)\n"
           "  /app_cpu_affinity=MASK       processor mask of the process, decimal (1)\n"
           "  /rendering_cpu_affinity=MASK processor mask of the rendering thread (2 on multi-processor machines)\n"
           "  /xtreme_burning              heavier fur load\n"
           "  /log_temperature             write the GPU temperature log\n"
           "  /log_score                   accepted; the score log is always written\n"
           "  /disable_catalyst_warning    no driver-slowdown warning at start-up\n"
           "  /add_post_processing         post-processing pass in Stability Test runs\n"
           "  /no_gl3_ctx                  do not ask for an OpenGL 3 context\n"
           "  /check_interval=SECONDS      Stability Test: a check frame every SECONDS, 0 = none (10)\n"
           "  /save_errors                 write the first check frame and each differing one as PNG\n"
           "  /score_server=HOST[:PORT]    score server of the contest timer check (port 80 when left out)\n"
           "  /results=FILE                write the run's results as JSON to FILE at its end (no blanks in FILE)\n"
           "  /frame_log=FILE              write one CSV row per frame to FILE (no blanks in FILE)\n"
           "  --help, -h                   this list\n";
}
