#pragma once
#include "records/abort_reason.h"
#include "records/run_settings.h"
#include "bench/precision_timer.h"
#include "records/run_stats.h"
#include "records/frame_recorder.h"
#include "records/run_checks.h"
#include "bench/check_frame_result.h"
#include "platform/display_modes.h"
#include "platform/scheduler.h"

#include <string>

// The work the rendering thread's frame loop drives (FurBenchmark in the
// program): the scene it builds, draws frame by frame and releases, and the
// sensors and check frames that go with it.
class RunWorkload {
public:
    virtual ~RunWorkload() = default;
    // 0 on success; non-zero after the scene has told the user why it failed.
    virtual int buildScene(void* window, int width, int height) = 0;
    virtual void renderFrame(float stepSeconds) = 0;
    virtual void releaseScene() = 0;
    // Degrees Celsius; 0 or less means no reading.
    virtual float sampleTemperature() = 0;
    // Resets the scene's own run clock just before the first frame.
    virtual void resetRunClock() = 0;
    // The last call on the rendering thread: let go of the GL context.
    virtual void releaseRenderContext() = 0;
    // The newest temperature the run has read, without reading the sensor;
    // 0 or less when there is none.
    virtual float latestTemperature() const { return 0.0f; }
    // The newest reading of every GPU sensor, without reading one; nothing
    // known when there is none.
    virtual GpuReadings latestGpuReadings() { return {}; }
    // Hands the GPU times of earlier frames that have come back since the
    // last call to `recorder`; a renderer that cannot measure them gives none.
    virtual void collectGpuFrameTimes(FrameRecorder& /*recorder*/) {}
    // Draws a check frame (the scene at its fixed check moment, off-screen)
    // and queues its read-back; `timeS` comes back with its result. False
    // when the scene has no checks or could not queue one now.
    virtual bool startCheckFrame(double /*timeS*/) { return false; }
    // The check frames read back and compared since the last call, at most
    // `capacity`; the number written.
    virtual size_t takeCheckFrameResults(CheckFrameResult* /*out*/, size_t /*capacity*/) { return 0; }
    // The run is over: the check frames still being read back are waited
    // for, so the next takeCheckFrameResults gives them all.
    virtual void finishCheckFrames() {}
    // Asked once a frame: the driver reset the GPU (the context is lost).
    virtual bool gpuWasReset() { return false; }
};

// How the rendering thread reaches the main window. None of its calls waits
// for the main thread: what acts on the window is delivered through the main
// thread's event loop; the two calls that answer at once say why they may.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // The surface the engine renders into: fixed before the rendering thread
    // starts and alive until it has ended, so it is answered directly.
    virtual void* renderSurface() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void postClose() = 0;
    virtual void repaint() = 0;
    // After a failed build of a full-screen run: show the cursor (queued) and
    // restore the display mode (at once, from the rendering thread: the
    // display modes may be called from any thread).
    virtual void restoreDisplayMode() = 0;
};

// The mean of the one-second FPS samples. The running sum is 64-bit: at tens
// of thousands of frames per second a 32-bit sum passes 2^31 within days of a
// Stability Test and the average would turn negative.
struct FpsAverage {
    int64_t sum = 0;
    int32_t count = 0;
    // Adds a sample; the mean so far, the remainder dropped.
    int32_t add(int32_t sample)
    {
        sum += sample;
        ++count;
        return int32_t(sum / count);
    }
};

// The rendering thread's procedure: build, render until told to stop,
// account for every frame, release.
class RenderLoop {
public:
    struct Deps {
        const RunSettings& settings;
        RunStats& stats;
        AbortReason& abort;
        RunWorkload& workload;
        MainWindowLink& window;
        PrecisionTimer& timer;
        platform::DisplayModes& displays;
        platform::Scheduler& scheduler;
        // The frame times of the run, when they are wanted.
        FrameRecorder* recorder = nullptr;
        // Where the check frames' findings and a GPU reset go.
        RunChecks* checks = nullptr;
    };

    explicit RenderLoop(Deps deps) : d(deps) {}

    // The whole thread procedure.
    void run();

    // Pieces of run(), public for tests and benchmarks.
    bool build();      // steps up to the build; false when the build failed
    void beginLoop();  // the set-up between the build and the first frame
    void iterate();    // one loop turn
    // The running mean, so that a test can start it where a long run would be.
    FpsAverage& fpsAverage() { return average_; }
    // The driver reset the GPU: the loop draws no more frames.
    bool gpuResetSeen() const { return gpuReset_; }

private:
    void endStep();
    void takeSample();
    void watchDesktop();
    bool watchForReset();
    void runChecks();
    void recordCheckResults();
    double secondsSinceStart(int64_t nowNs) const { return double(nowNs - loopStartNs_) / 1e9; }

    Deps d;
    FpsAverage average_; // no samples yet while its count is 0
    int desktopWatchCounter_ = 0;
    int64_t loopStartNs_ = 0;
    // Stability Test check frames: on, and when the next is due.
    bool checksOn_ = false;
    int64_t nextCheckNs_ = 0;
    int64_t checkIntervalNs_ = 0;
    bool gpuReset_ = false;
};

std::string windowTitle(const char* state);
