#pragma once
#include "bench/render_loop.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A scene that draws nothing: it records each frame's step unless told not
// to (a benchmark keeps the cost of a turn free of recording).
class FakeRunScene final : public RunScene {
public:
    int buildScene(void*, int, int) override { return buildResult; }
    void renderFrame(float step) override
    {
        ++frames;
        if (recordSteps)
            steps.push_back(step);
        if (onFrame)
            onFrame(size_t(frames));
    }
    void releaseScene() override { ++releases; }
    float sampleTemperature() override { return temperature; }
    void resetRunClock() override {}
    void releaseRenderContext() override { ++contextReleases; }

    int buildResult = 0;
    bool recordSteps = true;
    float temperature = 0.0f;
    std::function<void(size_t frame)> onFrame;
    std::vector<float> steps;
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
