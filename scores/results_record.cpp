/*
 * Builds a run's results record as an ordered JSON document, writes it atomically, and formats two
 * short console lines. resultsRecordText assembles sections from the settings, the counters, the
 * recorder's CPU and optional GPU frame-time figures, the per-second sensor samples and the
 * optional check-frame findings, with one helper per section. A figure with nothing behind it is
 * written as null rather than zero. writeResultsRecord renders the text first, writes it to a
 * mkstemp file beside the target, and renames that file over the target only after the write,
 * flush and close succeed. frameTimeLine and cappedDurationNote return empty strings when there is
 * nothing to say.
 */
#include "scores/results_record.h"

#include "records/kernel_release.h"
#include "records/run_score.h"
#include "records/version.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace {

// Keys in the order they are written: a person reads the record too.
using json = nlohmann::ordered_json;

// Figures to the microsecond (or a thousandth of a frame per second): more
// digits would only repeat the binary fraction.
double rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

// Whole seconds go through gmtime_r into a local tm, so no shared static state is used. ms % 1000
// supplies the fraction: 1 500 ms after the epoch gives seconds 01 and .500.
std::string isoUtc(std::chrono::system_clock::time_point when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96] = {};
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms % 1000));
    return text;
}

// Null when no check was made. Any result other than sane or failed is written as no_connection.
json timerCheckJson(std::optional<TimerCheckResult> result)
{
    if (!result)
        return nullptr;
    switch (*result) {
    case timerCheckSane:
        return "sane";
    case timerCheckFailed:
        return "failed";
    default:
        return "no_connection";
    }
}

// Only Benchmarking runs get a limit: time_ms with max_time when time-based, frames with
// max_frames otherwise. A stability run reports kind none with a null value.
json runJson(const ResultsInputs& in)
{
    const RunSettings& s = in.settings;
    json limit = {{"kind", "none"}, {"value", nullptr}};
    if (s.isBenchmarking())
        limit = s.isTimeBased() ? json{{"kind", "time_ms"}, {"value", s.max_time}}
                                  : json{{"kind", "frames"}, {"value", s.max_frames}};
    // The check before the run is made for full-screen contest Benchmarking
    // runs only; elsewhere there is none to report.
    const bool checked = s.isContestRun();
    // post_processing is reported true only outside Benchmarking, whatever the setting holds;
    // xtreme_burning is any non-zero setting.
    return {
        {"mode", s.isBenchmarking() ? "benchmarking" : "stability"},
        {"limit", limit},
        {"ended", runEndingName(in.ended)},
        {"width", s.width},
        {"height", s.height},
        {"fullscreen", s.fullscreenWasRequested()},
        {"msaa", {{"asked", s.msaa}, {"in_effect", in.summary.msaa_samples}}},
        {"xtreme_burning", s.xtreme_burning != 0},
        {"post_processing", s.add_post_processing && !s.isBenchmarking()},
        {"contest_mode", s.isContestMode()},
        {"timer_check",
         {{"before", checked ? timerCheckJson(in.stats.pre_run_timer_check.load()) : json(nullptr)},
          {"after", checked ? timerCheckJson(in.postRunTimerCheck) : json(nullptr)}}},
    };
}

json scoreJson(const ResultsInputs& in)
{
    json value = nullptr, unit = nullptr;
    // When runScore reports no unit, value and unit both stay null. Otherwise the unit is ovMarks,
    // and any other unit is written as ms.
    const RunScore score = runScore(in.settings, in.stats);
    if (score.unit != ScoreUnit::None) {
        value = score.value;
        unit = score.unit == ScoreUnit::OvMarks ? "ovMarks" : "ms";
    }
    return {{"value", value},
            {"unit", unit},
            {"frames", in.stats.frames.load()},
            {"duration_ms", in.stats.elapsed_ms.load()},
            {"wall_ms", rounded(double(in.frames.wallNs()) / 1e6)}};
}

json fpsJson(const ResultsInputs& in)
{
    const RunStats& st = in.stats;
    const bool sampled = !in.frames.series().empty();
    // The run's figures as its report shows them: the final copies of a
    // Benchmarking run that reached its limit, the running ones otherwise.
    const bool final = in.settings.isBenchmarking() && st.finished.load();
    // All three FPS figures are null when the recorder holds no per-second samples, even though
    // the counters may hold values.
    const auto figure = [&](const std::atomic<int32_t>& running, const std::atomic<int32_t>& finalCopy) {
        return sampled ? json((final ? finalCopy : running).load()) : json(nullptr);
    };
    // 3000 CPU frames over 50 000 000 000 ns of wall time give 60.0 frames per wall second; zero
    // wall time gives null instead of a division by zero.
    const uint64_t wallNs = in.frames.wallNs();
    return {{"min", figure(st.fps_min, st.final_fps_min)},
            {"max", figure(st.fps_max, st.final_fps_max)},
            {"average", figure(st.fps_avg, st.final_fps_avg)},
            {"frames_per_wall_second",
             wallNs ? json(rounded(double(in.frames.cpu().count()) * 1e9 / double(wallNs))) : json(nullptr)}};
}

// Null when no frames were timed; otherwise each figure is rounded to the microsecond and exact is
// copied as it is.
json frameTimeJson(const FrameTimeFigures& f)
{
    if (f.frames == 0)
        return nullptr;
    return {{"mean", rounded(f.mean_ms)}, {"p50", rounded(f.p50_ms)},     {"p90", rounded(f.p90_ms)},
            {"p95", rounded(f.p95_ms)},   {"p99", rounded(f.p99_ms)},     {"p99.9", rounded(f.p99_9_ms)},
            {"max", rounded(f.max_ms)},   {"exact", f.exact}};
}

json lowsJson(const FrameTimeFigures& f)
{
    if (f.frames == 0)
        return nullptr;
    return {{"1%", rounded(f.low_1_fps)}, {"0.1%", rounded(f.low_0_1_fps)}};
}

// Negative vendor and device ids are written as null. memory_mb is atoi of the summary text, so
// only its leading digits count: "16384 MB" gives 16384, and text without leading digits gives 0.
json machineJson(const SystemSummary& m)
{
    const auto id = [](int value) { return value < 0 ? json(nullptr) : json(value); };
    return {{"renderer", m.renderer},
            {"drivers", m.drivers},
            {"gpu_vendor_id", id(m.gpu_vendor_id)},
            {"gpu_device_id", id(m.gpu_device_id)},
            {"active_gpus", m.active_gpus},
            {"cpu", m.cpu},
            {"cpu_mhz", m.cpu_mhz},
            {"memory_mb", std::atoi(m.system_memory)},
            {"os", m.os},
            {"kernel", kernelRelease()}};
}

// Empty optionals become null, floating-point readings are rounded to three decimals, and integers
// are written unchanged.
template <typename T>
json valueOrNull(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_floating_point_v<T>)
        return rounded(*value);
    else
        return *value;
}

// An unknown mask is null, unlike a known mask, whose reason names are written as an array.
json throttleJson(const std::optional<uint64_t>& mask)
{
    if (!mask)
        return nullptr;
    json names = json::array();
    for (std::string_view name : throttleReasonsIn(*mask))
        names.push_back(name);
    return names;
}

json seriesJson(const std::vector<SecondSample>& series)
{
    json entries = json::array();
    for (const SecondSample& second : series) {
        json entry = {{"t_s", rounded(second.time_s)},
                      {"frames", second.frames},
                      {"fps", rounded(second.fps)},
                      {"gpu_temperature_c",
                       second.temperature > 0.0f ? json(rounded(second.temperature)) : json(nullptr)}};
        // The other sensors only in a second that knew any of them: a
        // machine without them writes the entries it always wrote.
        const GpuReadings& gpu = second.gpu;
        // All seven sensor keys are added together, each null where that one reading is absent.
        if (gpu.anyKnown()) {
            entry["power_w"] = valueOrNull(gpu.power_w);
            entry["gpu_clock_mhz"] = valueOrNull(gpu.gpu_clock_mhz);
            entry["mem_clock_mhz"] = valueOrNull(gpu.mem_clock_mhz);
            entry["gpu_load_pct"] = valueOrNull(gpu.gpu_load_pct);
            entry["fan_rpm"] = valueOrNull(gpu.fan_rpm);
            entry["fan_pct"] = valueOrNull(gpu.fan_pct);
            entry["throttle"] = throttleJson(gpu.throttle);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The run's sensors in a few figures: the hottest temperature, average and
// highest power, lowest and average core clock, and how long each throttle
// reason held the clocks (each one-second window counts its own length).
// A figure no window knows is null.
json gpuSummaryJson(const std::vector<SecondSample>& series)
{
    // The first value sets both low and high, and later values widen them. With no values, every
    // figure is null.
    struct Figures {
        double sum = 0.0, low = 0.0, high = 0.0;
        size_t count = 0;
        void add(double value)
        {
            low = count ? std::min(low, value) : value;
            high = count ? std::max(high, value) : value;
            sum += value;
            ++count;
        }
        json lowest() const { return count ? json(rounded(low)) : json(nullptr); }
        json highest() const { return count ? json(rounded(high)) : json(nullptr); }
        json average() const { return count ? json(rounded(sum / double(count))) : json(nullptr); }
    } temperature, power, clock;
    // Every known reason starts at 0 seconds, so reasons that never held still appear. The whole
    // object becomes null if no second reported a mask.
    json throttled = json::object();
    for (const ThrottleReasonName& entry : throttleReasonNames())
        throttled[std::string(entry.name)] = 0.0;
    bool throttleKnown = false;
    double previous = 0.0;
    for (const SecondSample& second : series) {
        // Each sample covers the time since the one before it: samples at 1.0, 2.0 and 2.5 s give
        // windows of 1.0, 1.0 and 0.5 s. A sample earlier than its predecessor counts 0.
        const double window = std::max(0.0, second.time_s - previous);
        previous = second.time_s;
        if (second.temperature > 0.0f)
            temperature.add(second.temperature);
        if (second.gpu.power_w)
            power.add(*second.gpu.power_w);
        if (second.gpu.gpu_clock_mhz)
            clock.add(*second.gpu.gpu_clock_mhz);
        if (!second.gpu.throttle)
            continue;
        throttleKnown = true;
        for (std::string_view name : throttleReasonsIn(*second.gpu.throttle)) {
            json& seconds = throttled[std::string(name)];
            // Rounding after each addition keeps the running total at three decimals.
            seconds = rounded(seconds.get<double>() + window);
        }
    }
    return {{"max_temperature_c", temperature.highest()},
            {"power_w", {{"average", power.average()}, {"max", power.highest()}}},
            {"gpu_clock_mhz", {{"min", clock.lowest()}, {"average", clock.average()}}},
            {"throttled_s", throttleKnown ? throttled : json(nullptr)}};
}

// A Stability Test with check frames on: how many were compared and which
// differed from the first.
json checkFramesJson(const RunSettings& s, const RunChecks& checks)
{
    // The list holds only the entries errorsKept() reports, while errors is written from errors(),
    // so the two are counted separately.
    json errors = json::array();
    for (size_t i = 0; i < checks.errorsKept(); ++i)
        errors.push_back({{"t_s", rounded(checks.error(i).time_s)}, {"pixels", checks.error(i).pixels}});
    return {{"interval_s", s.check_interval_s},
            {"checks", checks.checks()},
            {"errors", checks.errors()},
            {"first_error_s", checks.errorsKept() > 0 ? json(rounded(checks.error(0).time_s)) : json(nullptr)},
            {"error_pixels", errors}};
}

} // namespace

const char* runEndingName(RunEnding ending)
{
    switch (ending) {
    case RunEnding::Limit:
        return "limit";
    case RunEnding::User:
        return "user";
    case RunEnding::Signal:
        return "signal";
    case RunEnding::Error:
        return "error";
    case RunEnding::GpuReset:
        return "gpu_reset";
    }
    // Reached only for a value outside the named enumerators, which the enum type can still hold.
    return "error";
}

std::string resultsRecordText(const ResultsInputs& in)
{
    char version[32] = {};
    std::snprintf(version, sizeof version, "%d.%d.%d", versionMajor, versionMinor, versionPatch);
    // These CPU figures feed both frame_time_ms and lows_fps.
    const FrameTimeFigures cpu = in.frames.cpu().figures();
    // started_at is the recorder's first-frame time, or the request time for a run whose first
    // frame never came.
    json record = {
        {"schema", resultsSchemaName},
        {"program", {{"name", productName}, {"version", version}}},
        {"started_at", isoUtc(in.frames.startedAt().value_or(in.requestedAt))},
        {"run", runJson(in)},
        {"score", scoreJson(in)},
        {"fps", fpsJson(in)},
        {"frame_time_ms", frameTimeJson(cpu)},
        {"lows_fps", lowsJson(cpu)},
        {"machine", machineJson(in.summary)},
        {"series", seriesJson(in.frames.series())},
        {"gpu_sensors", gpuSummaryJson(in.frames.series())},
    };
    // Only where the renderer measured it: never a made-up figure.
    if (const FrameTimeStats* gpu = in.frames.gpu())
        record["gpu_frame_time_ms"] = frameTimeJson(gpu->figures());
    // Written only when findings were passed and the settings ask for check frames.
    if (in.checks && in.settings.checksFrames())
        record["check_frames"] = checkFramesJson(in.settings, *in.checks);
    // Texts from the machine may hold bytes that are not UTF-8: replaced, not fatal.
    return record.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool writeResultsRecord(const std::string& path, const ResultsInputs& inputs, std::string& error)
{
    // The text is built before any file exists, so an exception while building it leaves nothing
    // on disk.
    const std::string text = resultsRecordText(inputs);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the record is for everyone to read.
    fchmod(fd, 0644);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        ::close(fd);
        std::remove(temporary.c_str());
        return false;
    }
    // errno is saved before fclose, which may change it. A failed write or flush reports its own
    // reason, and a failed close reports errno as fclose left it.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : writeErrno);
        std::remove(temporary.c_str());
        return false;
    }
    // rename replaces the target in one step within the same directory, so a reader sees either
    // the old record or the whole new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string frameTimeLine(const FrameTimeFigures& f)
{
    if (f.frames == 0)
        return {};
    char text[160] = {};
    // Whole frames per second where that says enough; a slow renderer's
    // fraction of a frame keeps the digits that tell it from none.
    const int decimals = f.low_1_fps < 1.0 ? 2 : f.low_1_fps < 10.0 ? 1 : 0;
    std::snprintf(text, sizeof text, "Frame time: mean %.1f ms, p99 %.1f ms, 1%% low %.*f FPS", f.mean_ms, f.p99_ms,
                  decimals, f.low_1_fps);
    return text;
}

std::string cappedDurationNote(uint32_t durationMs, uint32_t realMs)
{
    const double wallMs = double(realMs);
    // No note when realMs is zero, or when the two differ by at most 1 %: realMs 10 000 with
    // durationMs 10 050 differ by 50, below 100, so the result is empty, while durationMs 12 000
    // gives the note.
    if (wallMs <= 0.0 || std::fabs(double(durationMs) - wallMs) <= 0.01 * wallMs)
        return {};
    char text[256] = {};
    std::snprintf(text, sizeof text,
                  "Tuftrun: the run counted %u ms but took %.0f ms of real time: frames longer than 2000 ms "
                  "count as 2000 ms.",
                  durationMs, wallMs);
    return text;
}
