#pragma once
#include "bench/render_loop.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A workload that draws nothing: it records each frame's step unless told
// not to (a benchmark keeps the cost of a turn free of recording).
class FakeRunWorkload final : public RunWorkload {
public:
    int buildScene(void*, int, int) override { return buildResult; }
    void renderFrame(float step) override
    {
        ++frames;
        if (recordSteps)
            steps.push_back(step);
        if (onStep)
            onStep(step);
        if (onFrame)
            onFrame(size_t(frames));
    }
    void releaseScene() override { ++releases; }
    float sampleTemperature() override { return temperature; }
    void resetRunClock() override {}
    void releaseRenderContext() override { ++contextReleases; }
    // Check frames: each one asked for is noted, takes `onCheck`'s time,
    // and comes back with the next of `checkDiffering` (0 when it runs out)
    // at the following turn.
    bool startCheckFrame(double timeS) override
    {
        if (!checksWork)
            return false;
        checkTimes.push_back(timeS);
        if (onCheck)
            onCheck();
        const uint64_t differing = checkDiffering.empty() ? 0 : checkDiffering.front();
        if (!checkDiffering.empty())
            checkDiffering.pop_front();
        (checksHeld ? heldChecks : readyChecks).push_back(CheckFrameResult{timeS, checkTimes.size() == 1, differing});
        return true;
    }
    void finishCheckFrames() override
    {
        readyChecks.insert(readyChecks.end(), heldChecks.begin(), heldChecks.end());
        heldChecks.clear();
    }
    size_t takeCheckFrameResults(CheckFrameResult* out, size_t capacity) override
    {
        size_t count = 0;
        for (; count < capacity && !readyChecks.empty(); ++count) {
            out[count] = readyChecks.front();
            readyChecks.pop_front();
        }
        return count;
    }
    bool gpuWasReset() override { return resetAtFrame > 0 && frames >= resetAtFrame; }

    int buildResult = 0;
    bool recordSteps = true;
    float temperature = 0.0f;
    std::function<void(size_t frame)> onFrame;
    // What a frame does with its step beyond counting it (the temperature
    // tracking of a Stability Test, say).
    std::function<void(float step)> onStep;
    std::vector<float> steps;
    bool checksWork = true;
    std::function<void()> onCheck;
    std::deque<uint64_t> checkDiffering;
    std::deque<CheckFrameResult> readyChecks;
    bool checksHeld = false; // results only come back once the run finishes them
    std::deque<CheckFrameResult> heldChecks;
    std::vector<double> checkTimes;
    long resetAtFrame = 0; // from this frame on the driver answers "reset"
    long frames = 0;
    int releases = 0;
    int contextReleases = 0;
};

// The main window as the rendering thread reaches it, recording every call.
class FakeWindowLink final : public MainWindowLink {
public:
    void* renderSurface() override { return nullptr; }
    void setTitle(const std::string& title) override { titles.push_back(title); }
    void postClose() override { ++closes; }
    void repaint() override {}
    void restoreDisplayMode() override { ++restores; }

    std::vector<std::string> titles;
    int closes = 0;
    int restores = 0;
};

} // namespace testsupport
