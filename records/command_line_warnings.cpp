/*
 * Reads the command line again as parseCommandLine does, and writes warnings for what that parser
 * ignored, saw repeated or will replace. CommandLineScan joins the arguments into one text with
 * commandLineText, then walks it place by place. At each place it either recognises an option from
 * knownOptions and takes its value by that option's form, or gathers unknown characters up to the
 * next blank or option. Values are judged from the already parsed RunSettings and the processor
 * count, not parsed again, so each warning states what the program will really use. Warnings come
 * in the order of the text.
 */
#include "records/command_line_warnings.h"

#include "platform/scheduler.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// One id per meaning: "/help" and "-h" share Help.
enum class OptionId {
    Version,
    Unattended,
    NoGui,
    NoMenuBar,
    NoScore,
    Quiet,
    FullScreen,
    Width,
    Height,
    Msaa,
    RunMode,
    ContestMode,
    MaxTime,
    MaxFrames,
    AppThreadPriority,
    RenderingThreadPriority,
    AppProcessPriority,
    AppCpuAffinity,
    RenderingCpuAffinity,
    XtremeBurning,
    LogTemperature,
    LogScore,
    DisableCatalystWarning,
    AddPostProcessing,
    NoGl3Context,
    CheckInterval,
    SaveErrors,
    ScoreServer,
    Results,
    FrameLog,
    Offscreen,
    ListGpus,
    ScreenshotEvery,
    Gpu,
    Help,
};

enum class OptionForm {
    Switch,    // the text alone
    Integer,   // the text, then a whole number read like "%d"
    Text,      // the text, then everything up to the next blank
    WholeWord, // only as a word of its own (the help request)
};

struct KnownOption {
    std::string_view text;
    OptionId id;
    OptionForm form;
};

// Every option parseCommandLine looks for, with the form it reads it in. No
// option text starts inside another, so at any place at most one can begin.
constexpr KnownOption knownOptions[] = {
    {"/version", OptionId::Version, OptionForm::Switch},
    {"/unattended", OptionId::Unattended, OptionForm::Switch},
    {"/nogui", OptionId::NoGui, OptionForm::Switch},
    {"/nomenubar", OptionId::NoMenuBar, OptionForm::Switch},
    {"/noscore", OptionId::NoScore, OptionForm::Switch},
    {"/quiet", OptionId::Quiet, OptionForm::Switch},
    {"/fullscreen", OptionId::FullScreen, OptionForm::Switch},
    {"/width=", OptionId::Width, OptionForm::Integer},
    {"/height=", OptionId::Height, OptionForm::Integer},
    {"/msaa=", OptionId::Msaa, OptionForm::Integer},
    {"/run_mode=", OptionId::RunMode, OptionForm::Integer},
    {"/contest_mode=", OptionId::ContestMode, OptionForm::Integer},
    {"/max_time=", OptionId::MaxTime, OptionForm::Integer},
    {"/max_frames=", OptionId::MaxFrames, OptionForm::Integer},
    {"/app_thread_priority=", OptionId::AppThreadPriority, OptionForm::Integer},
    {"/rendering_thread_priority=", OptionId::RenderingThreadPriority, OptionForm::Integer},
    {"/app_process_priority=", OptionId::AppProcessPriority, OptionForm::Integer},
    {"/app_cpu_affinity=", OptionId::AppCpuAffinity, OptionForm::Integer},
    {"/rendering_cpu_affinity=", OptionId::RenderingCpuAffinity, OptionForm::Integer},
    {"/xtreme_burning", OptionId::XtremeBurning, OptionForm::Switch},
    {"/log_temperature", OptionId::LogTemperature, OptionForm::Switch},
    {"/log_score", OptionId::LogScore, OptionForm::Switch},
    {"/disable_catalyst_warning", OptionId::DisableCatalystWarning, OptionForm::Switch},
    {"/add_post_processing", OptionId::AddPostProcessing, OptionForm::Switch},
    {"/no_gl3_ctx", OptionId::NoGl3Context, OptionForm::Switch},
    {"/check_interval=", OptionId::CheckInterval, OptionForm::Integer},
    {"/save_errors", OptionId::SaveErrors, OptionForm::Switch},
    {"/score_server=", OptionId::ScoreServer, OptionForm::Text},
    {"/results=", OptionId::Results, OptionForm::Text},
    {"/frame_log=", OptionId::FrameLog, OptionForm::Text},
    {"/offscreen", OptionId::Offscreen, OptionForm::Switch},
    {"/list_gpus", OptionId::ListGpus, OptionForm::Switch},
    {"/screenshot_every=", OptionId::ScreenshotEvery, OptionForm::Integer},
    {"/gpu=", OptionId::Gpu, OptionForm::Integer},
    {"/help", OptionId::Help, OptionForm::WholeWord}, // "--help"
    {"-h", OptionId::Help, OptionForm::WholeWord},
};

// The run parameters that the startup dialog chooses afresh.
bool isRunParameter(OptionId id)
{
    switch (id) {
    case OptionId::FullScreen:
    case OptionId::Width:
    case OptionId::Height:
    case OptionId::Msaa:
    case OptionId::RunMode:
    case OptionId::ContestMode:
    case OptionId::MaxTime:
    case OptionId::MaxFrames:
        return true;
    default:
        return false;
    }
}

// The cast keeps characters above 127 from reaching isspace as negative values, which it does not
// accept.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

template <typename... Values>
std::string format(const char* pattern, Values... values)
{
    char text[1024];
    // snprintf cuts a longer text at 1023 characters and always ends it with a terminator.
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The processors a mask of `processorCount` processors can name.
uint32_t machineMask(unsigned processorCount)
{
    // For example, 4 processors give 0b1111, which is 15. A count of 0 is treated as 1, giving 1.
    // A count of 32 or more gives all 32 bits, because shifting a 32-bit 1 by 32 is not defined.
    return processorCount >= 32 ? 0xffffffffu : (uint32_t(1) << (processorCount ? processorCount : 1)) - 1;
}

class CommandLineScan {
public:
    CommandLineScan(const std::vector<std::string>& arguments, const RunSettings& parsed, unsigned processorCount)
        : parsed_(parsed), processorCount_(processorCount)
    {
        // The arguments are laid out like argv, with a program name first, to be passed to
        // commandLineText.
        std::vector<const char*> argv{"tuftrun"};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        text_ = commandLineText(int(argv.size()), argv.data());
        // Where an argument's leading "--" became "/", to name it as typed.
        typedWithDoubleDash_.assign(text_.size() + 1, false);
        // The same walk as commandLineText's: a blank before every argument
        // but one that would start the text.
        size_t length = 0;
        for (const std::string& argument : arguments) {
            if (length != 0)
                ++length;
            // Only an argument longer than the two dashes counts as typed with "--": "--nogui"
            // does, "--" alone does not.
            const bool doubleDash = argument.size() > 2 && argument.compare(0, 2, "--") == 0;
            if (doubleDash && length < text_.size())
                typedWithDoubleDash_[length] = true;
            // The "--" to "/" rewrite makes such an argument one character shorter in text_:
            // "--nogui" (7 characters) takes 6 places as "/nogui".
            length += argument.size() - (doubleDash ? 1 : 0);
        }
    }

    std::vector<std::string> run()
    {
        // Where the current run of characters that belong to no option starts; npos while no run
        // is open.
        size_t unknownStart = std::string::npos;
        // Closes an open unknown run at `end` and warns about it once. It is called at each blank,
        // before each known option and at the end of the text.
        auto endUnknown = [&](size_t end) {
            if (unknownStart != std::string::npos)
                warnUnknown(unknownStart, end);
            unknownStart = std::string::npos;
        };
        size_t at = 0;
        while (at < text_.size()) {
            // A blank always ends an unknown run, so each blank-separated word is reported on its
            // own.
            if (isBlank(text_[at])) {
                endUnknown(at);
                ++at;
                continue;
            }
            const KnownOption* option = optionAt(at);
            if (!option) {
                // Unknown characters are gathered one at a time until a blank or a known option
                // starts, so "/foo/nogui" warns about "/foo" and still reads /nogui.
                if (unknownStart == std::string::npos)
                    unknownStart = at;
                ++at;
                continue;
            }
            endUnknown(at);
            // takeOption returns the place after the option and its value, so a value is never
            // read again as an option.
            at = takeOption(*option, at);
        }
        // An unknown run that reaches the end of the text is reported here.
        endUnknown(text_.size());
        return std::move(warnings_);
    }

private:
    const KnownOption* optionAt(size_t at) const
    {
        for (const KnownOption& option : knownOptions) {
            // compare with a count past the end only compares what is left, so an option text
            // longer than the rest of the text never matches.
            if (text_.compare(at, option.text.size(), option.text) != 0)
                continue;
            // A whole-word option needs a blank or the edge of the text on both sides: "-h" inside
            // "-hx" is not the help request, so "-hx" is reported as unknown.
            if (option.form == OptionForm::WholeWord &&
                !((at == 0 || isBlank(text_[at - 1])) &&
                  (at + option.text.size() == text_.size() || isBlank(text_[at + option.text.size()]))))
                continue;
            return &option;
        }
        return nullptr;
    }

    // The text from `begin` to `end` as it was typed, on one line: a value
    // read across blanks ("/width=\t700") shows them as one space each.
    std::string typed(size_t begin, size_t end) const
    {
        std::string text = text_.substr(begin, end - begin);
        for (char& c : text)
            if (isBlank(c))
                c = ' ';
        // The flag vector has one slot more than the text, so a begin at the very end can be
        // looked up too. Only the first character is swapped back, because the flag marks where
        // the "/" made from "--" stands.
        if (typedWithDoubleDash_[begin] && !text.empty())
            text.replace(0, 1, "--");
        return text;
    }

    // The blank-free word around a place of the text.
    std::string wordAround(size_t begin, size_t end) const
    {
        // Both ends are widened to the next blank, so a piece is shown inside the whole word it
        // came from.
        while (begin > 0 && !isBlank(text_[begin - 1]))
            --begin;
        while (end < text_.size() && !isBlank(text_[end]))
            ++end;
        return typed(begin, end);
    }

    void warnUnknown(size_t begin, size_t end)
    {
        const std::string piece = typed(begin, end);
        for (const KnownOption& option : knownOptions) {
            // Only options that take a value are tried. A piece equal to such an option's text
            // without its "=" ("/width" for "/width=") means the value was given after a blank, or
            // with no "=" at all.
            if (option.form != OptionForm::Integer && option.form != OptionForm::Text)
                continue;
            if (text_.compare(begin, end - begin, option.text.substr(0, option.text.size() - 1)) == 0) {
                warnings_.push_back(format("%s needs its value right after \"=\" (%s=VALUE); it is ignored",
                                           quoted(piece).c_str(), piece.c_str()));
                return;
            }
        }
        const std::string word = wordAround(begin, end);
        // A piece that is a whole word is named alone. A piece that is part of a longer word is
        // named together with that word: "/foo" in "/nogui/foo".
        if (word == piece)
            warnings_.push_back(format("%s is no option; it is ignored (see --help)", quoted(piece).c_str()));
        else
            warnings_.push_back(format("%s in %s is no option; it is ignored (see --help)", quoted(piece).c_str(),
                                       quoted(word).c_str()));
    }

    // Reads the option at `begin` as parseCommandLine does and returns where
    // the scan goes on.
    size_t takeOption(const KnownOption& option, size_t begin)
    {
        const size_t afterText = begin + option.text.size();
        // Only an option's first occurrence counts.
        const bool counts = text_.find(option.text) == begin;
        switch (option.form) {
        case OptionForm::Switch:
            // /fullscreen is the only switch that is a run parameter, so it is the only one the
            // dialog can overrule. A repeated switch gets no warning.
            if (counts && option.id == OptionId::FullScreen && parsed_.startup_dialog)
                warnChosenByDialog(typed(begin, afterText));
            return afterText;
        case OptionForm::WholeWord:
            // The help words take no value.
            return afterText;
        case OptionForm::Text: {
            // A text value runs to the next blank, so "/results=a b" takes only "a". The value
            // itself is not checked.
            size_t end = afterText;
            while (end < text_.size() && !isBlank(text_[end]))
                ++end;
            if (!counts)
                warnRepeated(typed(begin, end), option);
            return end;
        }
        case OptionForm::Integer:
            break;
        }
        // As "%d" reads: blanks, a sign, decimal digits.
        size_t end = afterText;
        // "%d" skips leading whitespace, so "/width= 700" still reads 700, and the scan does the
        // same.
        while (end < text_.size() && isBlank(text_[end]))
            ++end;
        if (end < text_.size() && (text_[end] == '+' || text_[end] == '-'))
            ++end;
        const size_t digits = end;
        while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end])))
            ++end;
        // For example "/width=abc": no digits follow. The warning names the value the parsed
        // settings hold, as valueOf reports it.
        if (end == digits) {
            // No number: what stands there instead belongs to this option.
            end = afterText;
            // The stray text runs to a blank or to the next known option, so "/width=x/nogui"
            // blames only "/width=x" and still reads /nogui.
            while (end < text_.size() && !isBlank(text_[end]) && !optionAt(end))
                ++end;
            if (counts)
                warnings_.push_back(format("%s gives no whole number (%sN); %lld is used", quoted(typed(begin, end)).c_str(),
                                           typed(begin, afterText).c_str(), valueOf(option.id)));
            else
                warnRepeated(typed(begin, end), option);
            return end;
        }
        // A repeat is reported even when its value is fine. A first run parameter under the
        // startup dialog is not checked, because the dialog replaces it.
        if (!counts)
            warnRepeated(typed(begin, end), option);
        else if (isRunParameter(option.id) && parsed_.startup_dialog)
            warnChosenByDialog(typed(begin, end));
        else
            checkValue(option.id, typed(begin, end));
        return end;
    }

    void warnRepeated(const std::string& given, const KnownOption& option)
    {
        // "%.*s" prints the option text by its length, because a string_view has no terminator:
        // "/width=" for Width.
        warnings_.push_back(format("%s is ignored: only the first %.*s on the command line counts",
                                   quoted(given).c_str(), int(option.text.size()), option.text.data()));
    }

    void warnChosenByDialog(const std::string& given)
    {
        warnings_.push_back(format("%s is not used: the startup dialog chooses the run (add /nogui to run "
                                   "from the command line)",
                                   quoted(given).c_str()));
    }

    // Options that have no case here, such as Gpu or ScreenshotEvery, read as 0.
    long long valueOf(OptionId id) const
    {
        const RunSettings::CommandLine& run = parsed_.command_line;
        switch (id) {
        case OptionId::Width: return run.width;
        case OptionId::Height: return run.height;
        case OptionId::Msaa: return run.msaa;
        case OptionId::RunMode: return run.run_mode;
        case OptionId::ContestMode: return run.contest_mode;
        case OptionId::MaxTime: return run.max_time;
        case OptionId::MaxFrames: return run.max_frames;
        case OptionId::AppThreadPriority: return parsed_.app_thread_priority;
        case OptionId::RenderingThreadPriority: return parsed_.rendering_thread_priority;
        case OptionId::AppProcessPriority: return parsed_.app_process_priority;
        case OptionId::AppCpuAffinity: return parsed_.app_cpu_affinity;
        case OptionId::RenderingCpuAffinity: return parsed_.rendering_cpu_affinity;
        case OptionId::CheckInterval: return parsed_.check_interval_s;
        default: return 0;
        }
    }

    // A value that counted (the run starts from the command line for the run
    // parameters): say when the program will not use it as given.
    void checkValue(OptionId id, const std::string& given)
    {
        const std::string name = quoted(given);
        const RunSettings::CommandLine& run = parsed_.command_line;
        // A Benchmarking run from the command line is frame-based when it has a
        // frame limit, else time-based.
        const bool benchmarking = run.run_mode == int(RunMode::Benchmarking);
        const bool frameBased = run.max_frames != 0;
        switch (id) {
        case OptionId::Width:
        case OptionId::Height: {
            const int value = id == OptionId::Width ? run.width : run.height;
            const int smallest = id == OptionId::Width ? 640 : 480;
            // A negative size for a window refuses the run. In fullscreen, or at 0, the smallest
            // size (640 wide or 480 high) takes its place. Anything above 8192 is capped.
            if (value < 0 && !run.fullscreen)
                warnings_.push_back(format("%s is below 1: a window of that size does not fit the desktop, so "
                                           "the run is refused",
                                           name.c_str()));
            else if (value < 1)
                warnings_.push_back(format("%s is below 1: %d is used instead", name.c_str(), smallest));
            else if (value > 8192)
                warnings_.push_back(format("%s is above 8192: 8192 is used instead", name.c_str()));
            break;
        }
        case OptionId::Msaa:
            checkMsaa(name);
            break;
        case OptionId::RunMode:
            // Any other value runs a Stability Test, for example 0 or 3.
            if (run.run_mode != int(RunMode::Benchmarking) && run.run_mode != int(RunMode::StabilityTest))
                warnings_.push_back(format("%s is neither 1 (Benchmarking) nor 2 (Stability Test): a Stability "
                                           "Test is run",
                                           name.c_str()));
            break;
        case OptionId::ContestMode:
            if (run.contest_mode != int(ContestMode::Off) && run.contest_mode != int(ContestMode::On))
                warnings_.push_back(format("%s is neither 0 (off) nor 1 (on): only part of the contest checks "
                                           "apply; give /contest_mode=1 for contest mode",
                                           name.c_str()));
            break;
        case OptionId::MaxTime:
            // The time limit only matters for a time-based Benchmarking run. With a frame limit,
            // or in a Stability Test, no warning is given.
            if (!benchmarking || frameBased)
                break;
            if (run.max_time == 0)
                warnings_.push_back(format("%s gives no time limit: 60000 ms is used instead", name.c_str()));
            else if (run.max_time < 0)
                warnings_.push_back(format("%s is negative: it is read as %u ms (about %u days), so the run goes "
                                           "on until you end it",
                                           name.c_str(), unsigned(run.max_time), unsigned(run.max_time) / 86400000u));
            break;
        case OptionId::MaxFrames:
            // A negative frame limit in Benchmarking wraps the same way: -1 gives 4294967295
            // frames.
            if (benchmarking && run.max_frames < 0)
                warnings_.push_back(format("%s is negative: it is read as %u frames, so the run goes on until you "
                                           "end it",
                                           name.c_str(), unsigned(run.max_frames)));
            break;
        case OptionId::CheckInterval:
            // A negative interval is always warned about. Otherwise a warning comes only for a
            // Benchmarking run from the command line, where check frames are never drawn.
            if (parsed_.check_interval_s < 0)
                warnings_.push_back(format("%s is negative: no check frames are drawn", name.c_str()));
            else if (benchmarking && !parsed_.startup_dialog)
                warnings_.push_back(format("%s is not used: check frames are drawn in Stability Test runs only",
                                           name.c_str()));
            break;
        case OptionId::AppThreadPriority:
        case OptionId::RenderingThreadPriority:
            // Any process nice serves here: by the scheduler's table, whether a mapping exists
            // depends on the thread priority alone.
            if (!platform::niceForThreadPriority(int(valueOf(id)), 0))
                warnings_.push_back(format("%s is no thread priority (-15, -2, -1, 0, 1, 2 or 15): the thread "
                                           "keeps its normal priority",
                                           name.c_str()));
            break;
        case OptionId::AppProcessPriority:
            if (!platform::niceForProcessClass(parsed_.app_process_priority))
                warnings_.push_back(format("%s is no priority class (64, 16384, 32, 32768, 128 or 256): the "
                                           "process keeps its normal priority",
                                           name.c_str()));
            break;
        case OptionId::AppCpuAffinity: {
            const char* keeps = "the process keeps the processors it started with";
            // A mask of 0 and a mask beyond the machine are separate cases. On 4 processors, 16
            // (processor 4) is refused, because the machine mask is 15.
            if (parsed_.app_cpu_affinity == 0)
                warnings_.push_back(format("%s selects no processor: %s", name.c_str(), keeps));
            else if (!usableProcessMask(parsed_.app_cpu_affinity))
                warnings_.push_back(format("%s selects a processor this machine (%u processors) does not have: %s",
                                           name.c_str(), processorCount_, keeps));
            break;
        }
        case OptionId::RenderingCpuAffinity: {
            // The system refuses a thread mask outside the process's.
            const uint32_t processMask = usableProcessMask(parsed_.app_cpu_affinity) ? parsed_.app_cpu_affinity
                                                                                      : machineMask(processorCount_);
            const uint32_t mask = parsed_.rendering_cpu_affinity;
            const char* keeps = "the rendering thread runs on the process's processors";
            // For example, process mask 3 and rendering mask 4: 4 & ~3 = 4, so the thread would
            // name processor 2, which the process lacks.
            if (mask == 0)
                warnings_.push_back(format("%s selects no processor: %s", name.c_str(), keeps));
            else if ((mask & ~processMask) != 0)
                warnings_.push_back(format("%s selects a processor outside the process's mask %u: %s", name.c_str(),
                                           processMask, keeps));
            break;
        }
        default:
            break;
        }
    }

    // Usable when nonzero and inside the machine mask: with 8 processors, 0xff passes and 0x100
    // fails.
    bool usableProcessMask(uint32_t mask) const { return mask != 0 && (mask & ~machineMask(processorCount_)) == 0; }

    void checkMsaa(const std::string& name)
    {
        const int samples = parsed_.command_line.msaa;
        // A power of two passes the bit test: 4 & 3 = 0, but 6 & 5 = 4 fails. 0 passes and means
        // no multisampling. 1 is caught on its own, because 1 & 0 = 0 would let it through.
        if (samples < 0)
            warnings_.push_back(format("%s is negative: no multisampling (0) is used instead", name.c_str()));
        else if (samples == 1 || (samples & (samples - 1)) != 0)
            // The count goes to the window system, or to a framebuffer object
            // capped at the context's largest, and OpenGL rounds it up to a
            // count it has.
            warnings_.push_back(format("%s is no multisample count (2, 4, 8, 16, ...): the graphics driver rounds "
                                       "it up to a count it has, at most its largest (the score log's MSAA shows "
                                       "the count used)",
                                       name.c_str()));
    }

    // Only a reference is held, so the settings must outlive the scan; commandLineWarnings ensures
    // this by running the scan at once.
    const RunSettings& parsed_;
    unsigned processorCount_;
    std::string text_;
    // Set where an argument typed as "--x" begins in text_.
    std::vector<bool> typedWithDoubleDash_;
    std::vector<std::string> warnings_;
};

} // namespace

std::vector<std::string> commandLineWarnings(const std::vector<std::string>& arguments, const RunSettings& parsed,
                                             unsigned processorCount)
{
    // The scan is built and run in one expression. run moves the warnings out, so a scan serves
    // for one run only.
    return CommandLineScan(arguments, parsed, processorCount).run();
}
