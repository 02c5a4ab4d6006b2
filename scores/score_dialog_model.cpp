/*
 * Builds the score dialog's texts and its validation record from the run settings, run statistics
 * and machine summary, with no widgets involved. scoreDialogLines forms the five lines above the
 * system information. scoreDialogReport reuses those same lines and appends the machine lines, so
 * the terminal report matches the dialog. emailAcceptable screens the typed e-mail, and
 * validationDataFor packs the run, the machine and the entries into one ValidationData, trimming
 * each text to the record's limits.
 */
#include "scores/score_dialog_model.h"

#include "records/build_stamp.h"
#include "records/run_score.h"
#include "records/version.h"

#include <cstdio>

namespace {

// Every line is built in a buffer like the dialog's 256-character ones; the
// values cannot make a line that long.
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char text[256] = {};
    // snprintf writes at most 255 characters plus the terminator, so an overlong line would be cut
    // short rather than overrun the buffer.
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

std::string firstCharacters(const char* text, size_t limit)
{
    // The text must not be null. A text shorter than the limit is returned whole; a longer one
    // keeps only its first `limit` characters.
    std::string_view all(text);
    return std::string(all.substr(0, limit));
}

// A temperature in whole degrees, the fraction dropped (61.9 is 61); a
// reading that is no number or out of any sensor's range counts as none.
int wholeDegrees(float celsius)
{
    // The comparison is written negated so that NaN also fails it, because every comparison with
    // NaN is false. The cast truncates toward zero, so -3.7 gives -3.
    if (!(celsius > -1000.0f && celsius < 1000.0f))
        return 0;
    return int(celsius);
}

} // namespace

ScoreDialogLines scoreDialogLines(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary)
{
    ScoreDialogLines lines;
    lines.title = format("  %s v%d.%d.%d  ", productName, versionMajor, versionMinor, versionPatch);
    // A time-based run scores in ovMarks and shows its length in ms; otherwise the score is a time
    // in ms for max_frames frames. Either way the value is truncated: 12345.8 shows as 12345.
    const RunScore score = runScore(settings, stats);
    lines.score = score.unit == ScoreUnit::OvMarks
                      ? format("[ SCORE: %d ovMarks ] - Time: %d ms", int(score.value), settings.max_time)
                      : format("[ SCORE: %d ms ] - Frames: %d", int(score.value), settings.max_frames);
    // Fixed text, because the dialog is opened only for a score that passed the timer checks.
    lines.validity = "Score VALID - Timer Sanity Check OK";
    lines.resolution = format(settings.fullscreenWasRequested() ? "Resolution: %dx%d (FS) - MSAA: %dX"
                                                                 : "Resolution: %dx%d (W) - MSAA: %dX",
                              settings.width, settings.height, summary.msaa_samples);
    // Each counter is loaded separately, so the three figures are three independent reads.
    lines.frameRates = format("FPS: min=%d  max=%d  avg=%d", stats.final_fps_min.load(), stats.final_fps_max.load(),
                              stats.final_fps_avg.load());
    return lines;
}

std::string scoreDialogReport(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary)
{
    const ScoreDialogLines lines = scoreDialogLines(settings, stats, summary);
    // The five lines come in the dialog's order, each ending in a line feed, followed by the six
    // machine lines.
    std::string report = lines.title + "\n" + lines.score + "\n" + lines.validity + "\n" + lines.resolution + "\n" +
                         lines.frameRates + "\n";
    report += std::string("Renderer: ") + summary.renderer + "\n";
    report += std::string("Graphics Drivers: ") + summary.drivers + "\n";
    report += std::string("CPU: ") + summary.cpu + "\n";
    report += std::string("CPU Speed: ") + summary.cpu_speed + "\n";
    report += std::string("System Memory: ") + summary.system_memory + "\n";
    report += std::string("Operating System: ") + summary.os + "\n";
    return report;
}

std::string scoreDialogCaption() { return format("Orvane %s", productName); }

std::string scoreDialogBuildLine() { return format("Build: [%s @ %s]", buildDate, buildTime); }

bool emailAcceptable(std::string_view email)
{
    if (email.empty())
        return true;
    if (email.find('@') == std::string_view::npos)
        return false;
    for (const char c : email) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '@' || c == '.' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

ValidationData validationDataFor(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary,
                                 const ValidationEntries& entries)
{
    ValidationData data;
    data.zero = 0;
    // The score is truncated to a whole number, just as in the dialog line.
    data.score = int32_t(runScore(settings, stats).value);
    // Integer division: a max_time of 59999 gives 59 seconds.
    data.run_seconds = settings.max_time / 1000;
    data.time_based = settings.time_based;
    data.width = settings.width;
    data.height = settings.height;
    data.msaa_samples = summary.msaa_samples;
    data.fullscreen = settings.fullscreen_requested;
    data.vendor_id = summary.gpu_vendor_id;
    data.device_id = summary.gpu_device_id;
    data.cpu_mhz = summary.cpu_mhz;
    data.active_gpus = summary.active_gpus;
    // substr keeps a shorter entry unchanged and cuts a longer one at the record's limit.
    data.email = entries.email.substr(0, ValidationData::textLimit);
    // The start and end readings are joined by an underscore, as in "61_45". An unreadable reading
    // becomes 0, so two of them give "0_0".
    data.temperatures =
        format("%d_%d", wholeDegrees(stats.start_temperature.load()), wholeDegrees(stats.end_temperature.load()));
    data.renderer = firstCharacters(summary.renderer, ValidationData::textLimit);
    data.drivers = firstCharacters(summary.drivers, ValidationData::textLimit);
    data.cpu = firstCharacters(summary.cpu, ValidationData::textLimit);
    data.os = firstCharacters(summary.os, ValidationData::textLimit);
    data.name = entries.name.substr(0, ValidationData::nameLimit);
    data.gpuz_id = entries.gpuz_id.substr(0, ValidationData::textLimit);
    data.cpuz_id = entries.cpuz_id.substr(0, ValidationData::textLimit);
    return data;
}
