#include "bench/render_loop.h"

#include "engine/ov_test_hooks.h"
#include "records/version.h"

#include <chrono>
#include <iterator>
#include <cstdio>
#include <thread>

std::string windowTitle(const char* state)
{
    char title[128] = {};
    std::snprintf(title, sizeof title, "--::[ Orvane %s ]::-- | %s", productName, state);
    return title;
}

void RenderLoop::run()
{
    if (build()) {
        beginLoop();
        if (!d.stats.quit_requested.load()) {
            do {
                iterate();
            } while (!d.stats.quit_requested.load() && !gpuReset_);
        }
        // The last check frames count too: a wrong one just before the end
        // is still an error. Not after a reset: the context is lost.
        if (checksOn_ && !gpuReset_) {
            d.workload.finishCheckFrames();
            recordCheckResults();
        }
        // After a reset nothing more is drawn into the lost context; the
        // window was asked to close and the main thread's stop comes next.
        while (gpuReset_ && !d.stats.quit_requested.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d.stats.rendering.store(false);
        d.workload.releaseScene();
    }
    d.workload.releaseRenderContext();
}

bool RenderLoop::build()
{
    d.scheduler.setCurrentThreadAffinityMask(d.settings.rendering_cpu_affinity);
    d.scheduler.setCurrentThreadPriority(d.settings.rendering_thread_priority);
    d.stats.rendering.store(false);
    if (!d.settings.isFullscreen())
        d.window.setTitle(windowTitle("Init data in progress..."));

    if (d.workload.buildScene(d.window.renderSurface(), d.settings.width, d.settings.height) != 0) {
        if (d.settings.isFullscreen())
            d.window.restoreDisplayMode();
        d.window.postClose();
        return false;
    }
    d.stats.scene_ready.store(true);
    d.window.repaint();
    if (!d.settings.isFullscreen())
        d.window.setTitle(windowTitle("Running..."));
    return true;
}

void RenderLoop::beginLoop()
{
    average_ = FpsAverage{};
    d.stats.finished.store(false);
    d.stats.rendering.store(true);
    d.timer.start();
    d.stats.last_time_ms.store(uint32_t(d.timer.elapsedMs()));
    if (d.recorder)
        d.recorder->begin(d.timer.counterNs());
    d.workload.resetRunClock();
    loopStartNs_ = d.timer.counterNs();
    // The first check frame follows the first frame: its reference comes
    // from a GPU that has not yet warmed up.
    checksOn_ = d.settings.checksFrames();
    nextCheckNs_ = loopStartNs_;
    checkIntervalNs_ = int64_t(d.settings.check_interval_s) * 1000000000 / Orvane_nsp::ovTestHooks::checkIntervalRate();
    gpuReset_ = false;
    if (d.checks && checksOn_)
        d.checks->prepare();
    desktopWatchCounter_ = 30;
    if (d.settings.isBenchmarking())
        d.stats.start_temperature.store(d.workload.sampleTemperature());
    d.stats.end_reached.store(false);
}

void RenderLoop::iterate()
{
    RunStats& s = d.stats;
    const uint32_t now = uint32_t(d.timer.elapsedMs());
    uint32_t delta = now - s.last_time_ms.load(); // a reading that went back wraps to a huge value...
    s.last_time_ms.store(now);
    if (delta > 2000)
        delta = 2000; // ...and is clamped like any stall
    s.window_ms.store(s.window_ms.load() + delta);
    s.elapsed_ms.store(s.elapsed_ms.load() + delta);

    if (d.settings.isBenchmarking()) {
        const bool limitMet = d.settings.isTimeBased()
                                  ? s.elapsed_ms.load() >= uint32_t(d.settings.max_time)
                                  : s.frames.load() == uint32_t(d.settings.max_frames);
        if (limitMet)
            s.end_reached.store(true);
        if (s.end_reached.load())
            endStep();
    }

    d.workload.renderFrame(float(delta) * 0.001f);
    if (d.recorder) {
        d.recorder->frameShown(d.timer.counterNs());
        d.workload.collectGpuFrameTimes(*d.recorder);
    }
    s.window_frames.store(s.window_frames.load() + 1);
    s.frames.store(s.frames.load() + 1);
    if (watchForReset())
        return;
    if (checksOn_)
        runChecks();

    if (s.window_ms.load() >= 1000)
        takeSample();

    if (desktopWatchCounter_ == 60 && d.settings.isContestMode() && d.settings.isBenchmarking() &&
        d.settings.isFullscreen())
        watchDesktop();
    ++desktopWatchCounter_;
    d.scheduler.yield();
}

bool RenderLoop::watchForReset()
{
    if (!d.workload.gpuWasReset())
        return false;
    gpuReset_ = true;
    if (d.checks)
        d.checks->gpuResetSeen(secondsSinceStart(d.timer.counterNs()));
    d.window.postClose();
    return true;
}

void RenderLoop::recordCheckResults()
{
    CheckFrameResult results[4];
    const size_t count = d.workload.takeCheckFrameResults(results, std::size(results));
    for (size_t i = 0; i < count && d.checks; ++i) {
        d.checks->checkCompared();
        if (results[i].differing > 0)
            d.checks->errorFound(results[i].time_s, results[i].differing);
    }
}

void RenderLoop::runChecks()
{
    recordCheckResults();
    const int64_t now = d.timer.counterNs();
    if (now < nextCheckNs_)
        return;
    const uint32_t beforeMs = uint32_t(d.timer.elapsedMs());
    if (!d.workload.startCheckFrame(secondsSinceStart(now)))
        return; // tried again next turn
    nextCheckNs_ = now + checkIntervalNs_;
    // The check frame is no frame: the next one's time starts after it, so
    // a slow card's check never makes the next frame look stalled (and
    // capped). Its time still counts in the run's, capped like a frame's.
    uint32_t checkMs = uint32_t(d.timer.elapsedMs()) - beforeMs;
    if (checkMs > 2000)
        checkMs = 2000;
    RunStats& s = d.stats;
    s.last_time_ms.store(s.last_time_ms.load() + checkMs);
    s.window_ms.store(s.window_ms.load() + checkMs);
    s.elapsed_ms.store(s.elapsed_ms.load() + checkMs);
    if (d.recorder)
        d.recorder->skipTo(d.timer.counterNs());
}

void RenderLoop::endStep()
{
    RunStats& s = d.stats;
    s.end_temperature.store(d.workload.sampleTemperature());
    d.window.postClose();
    s.final_fps_min.store(s.fps_min.load());
    s.final_fps_max.store(s.fps_max.load());
    s.final_fps_avg.store(s.fps_avg.load());
    s.final_frames.store(s.frames.load());
    s.finished.store(true);
}

void RenderLoop::takeSample()
{
    RunStats& s = d.stats;
    // The plain frame count of the window; time beyond 1000 ms is dropped.
    const int32_t sample = int32_t(s.window_frames.load());
    s.current_fps.store(sample);
    if (d.recorder)
        d.recorder->secondSampled(d.timer.counterNs(), uint32_t(sample), d.workload.latestTemperature(),
                                  d.workload.latestGpuReadings());
    s.window_frames.store(0);
    s.window_ms.store(0);
    if (average_.count == 0) {
        s.fps_min.store(sample);
        s.fps_max.store(sample);
        s.fps_avg.store(average_.add(sample));
        return;
    }
    if (sample < s.fps_min.load())
        s.fps_min.store(sample);
    if (sample > s.fps_max.load())
        s.fps_max.store(sample);
    s.fps_avg.store(average_.add(sample));
}

void RenderLoop::watchDesktop()
{
    if (auto mode = d.displays.current()) {
        // A scaled run's desktop is the output's own size, not the run's.
        if (!d.settings.fullscreen_scaled && (mode->width != d.settings.width || mode->height != d.settings.height)) {
            d.window.postClose();
            d.abort.invalid_desktop_size.store(1);
        }
        if (mode->width != d.stats.start_desktop_width.load() || mode->height != d.stats.start_desktop_height.load()) {
            d.window.postClose();
            d.abort.desktop_changed.store(1);
        }
    }
    desktopWatchCounter_ = 0;
}
