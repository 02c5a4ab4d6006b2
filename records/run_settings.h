#pragma once
#include "records/score_server.h"

#include <cstdint>
#include <optional>
#include <string>

// The two kinds of run, as "/run_mode=" and the dialog number them.
enum class RunMode : int {
    Benchmarking = 1,
    StabilityTest = 2,
};

// "/contest_mode=" and the dialog's box. Other values are kept as given (see
// contestModeAsked).
enum class ContestMode : int {
    Off = 0,
    On = 1,
};

// Every choice that shapes a run. The program's one instance is complete
// before the rendering thread starts and is only read afterwards, so the two
// threads share it without a lock.
struct RunSettings {
    // Interface switches.
    bool startup_dialog = true;
    bool menu_bar = true;
    bool show_score = true;
    bool version_only = false;
    // No window at all for messages: the texts only go to the terminal, so that
    // scripts and test benches never wait on a box.
    bool unattended = false;
    // No progress line on the terminal during a run started from the command line.
    bool quiet = false;
    // No window and no display server: the run renders into an off-screen
    // target through EGL; it starts from the command line, as with /nogui.
    bool offscreen = false;
    // Print the EGL devices and end.
    bool list_gpus = false;
    // The EGL device an off-screen run renders on ("/gpu=", an index of
    // /list_gpus); -1 for the surfaceless platform's default.
    int gpu = -1;
    // Off screen there is no F9: a screenshot every this many seconds of the
    // run instead ("/screenshot_every="); 0 takes none.
    int screenshot_every_s = 0;

    // What the command line asked for; copied into the active fields by
    // applyCommandLine.
    struct CommandLine {
        int width = 1280;
        int height = 1024;
        int msaa = 0;
        int fullscreen = 0;
        int run_mode = 1;
        int contest_mode = 0;
        int max_time = 60000;
        int max_frames = 0;
    } command_line;

    // Process and thread placement, Windows-style values (see platform/scheduler.h).
    int app_thread_priority = 0;
    int rendering_thread_priority = 0;
    unsigned app_process_priority = 0x20;
    unsigned app_cpu_affinity = 1;
    unsigned rendering_cpu_affinity = 1;

    // Feature switches.
    int xtreme_burning = 0;
    bool log_temperature = false;
    bool log_score = false;
    bool catalyst_warning = true;
    bool add_post_processing = false;
    bool gl3_context = true;
    // Stability Test check frames: one every this many seconds, 0 for none
    // ("/check_interval="); "/save_errors" writes them as pictures.
    int check_interval_s = 10;
    bool save_errors = false;

    // Active run parameters.
    int width = 0;
    int height = 0;
    int fullscreen = 0;
    int fullscreen_requested = 0;
    // The display could not switch to the run's size: the full-screen window
    // covers the output at its own size and the frame, drawn at the run's
    // size, is scaled to it. Every figure stays the run's.
    bool fullscreen_scaled = false;
    int run_mode = 0; // see RunMode: 1 Benchmarking, anything else Stability Test
    int time_based = 1;
    int max_time = 0;
    int max_frames = 0;
    int msaa = 0;
    int contest_mode = 0;

    // The score server, the build's default unless "/score_server=" names
    // another. A malformed value is kept here and the run is refused.
    ScoreServer score_server;
    std::optional<std::string> malformed_score_server;

    // Files written at the end of the run ("/results=") and during it
    // ("/frame_log="); empty when not asked for. A value ends at the first
    // blank, so a path cannot hold one.
    std::string results_path;
    std::string frame_log_path;

    // What the fields mean, so that no caller compares them with bare numbers.
    // A run that is no Benchmarking run is a Stability Test, whatever number
    // asked for it.
    bool isBenchmarking() const { return run_mode == int(RunMode::Benchmarking); }
    bool isStabilityTest() const { return !isBenchmarking(); }
    // Check frames are drawn and compared (and can find rendering errors):
    // Stability Tests with a check interval only.
    bool checksFrames() const { return isStabilityTest() && check_interval_s > 0; }
    // A time-based run ends after max_time ms (scored in frames); otherwise it
    // ends after max_frames frames (scored in milliseconds).
    bool isTimeBased() const { return time_based == 1; }
    // The run's window covers the display (it may have been scaled to it).
    bool isFullscreen() const { return fullscreen != 0; }
    // Full screen as the user asked for it, before any fallback to a window.
    bool fullscreenWasRequested() const { return fullscreen_requested != 0; }
    // Contest mode proper: only /contest_mode=1 (or the dialog's box).
    bool isContestMode() const { return contest_mode == int(ContestMode::On); }
    // Any other non-zero value still switches on the contest checks that look
    // at contest_mode alone (the desktop watch, the abort rules, the timer
    // check's reset); the command-line warning says only part of them apply.
    bool contestModeAsked() const { return contest_mode != int(ContestMode::Off); }
    // A full contest run: its score is checked against the score server.
    bool isContestRun() const { return isContestMode() && isBenchmarking() && fullscreenWasRequested(); }

    void setDefaults(unsigned processorCount);
    // Applies the command line: each option is found by a case-sensitive
    // substring search over the whole text; valued options read an integer
    // right after their text. Shows nothing: "/version" only sets
    // version_only, and the program shows the version.
    void parseCommandLine(const char* text);
    void applyCommandLine();
    void clampWindowSize();
};

// True when `text` holds `option` anywhere (the same search the parser uses).
bool commandLineHas(const char* text, const char* option);

// The command-line text: the program's arguments joined by blanks, with a
// leading "--" read as "/" (so "--nogui" is "/nogui").
std::string commandLineText(int argc, const char* const* argv);

// The option list printed by --help.
const char* commandLineHelp();
