#pragma once
#include "platform/display_modes.h"
#include "platform/scheduler.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

// A display whose mode the test sets; it remembers what it was asked.
class FakeDisplayModes final : public platform::DisplayModes {
public:
    explicit FakeDisplayModes(std::optional<platform::DisplayMode> mode = platform::DisplayMode{1280, 1024})
        : mode(mode)
    {
    }

    std::optional<platform::DisplayMode> current() override
    {
        ++reads;
        return mode;
    }
    // Accepted unless told otherwise; an accepted switch does not change
    // `mode`, so a test decides what the desktop reads afterwards.
    bool switchTo(int width, int height) override
    {
        asked = platform::DisplayMode{width, height};
        ++switches;
        return acceptSwitch;
    }
    void restore() override { ++restores; }

    std::optional<platform::DisplayMode> mode;
    bool acceptSwitch = true;
    std::optional<platform::DisplayMode> asked;
    int reads = 0;
    int switches = 0;
    int restores = 0;
};

// A scheduler that places nothing and never yields: it records the thread
// masks and priority asked for and refuses the thread mask it is told to.
class FakeScheduler final : public platform::Scheduler {
public:
    unsigned processorCount() override { return processors; }
    uint32_t processAffinityMask() override { return processMask; }
    bool setProcessAffinityMask(uint32_t) override { return acceptProcessSettings; }
    bool setCurrentThreadAffinityMask(uint32_t mask) override
    {
        askedThreadMasks.push_back(mask);
        if (refusedThreadMask && mask == *refusedThreadMask)
            return false;
        threadMask = mask;
        return true;
    }
    uint32_t currentThreadAffinityMask() override { return threadMask; }
    bool setProcessPriorityClass(unsigned) override { return acceptProcessSettings; }
    bool setCurrentThreadPriority(int priority) override
    {
        threadPriority = priority;
        return acceptProcessSettings;
    }
    void yield() override { ++yields; }

    unsigned processors = 2;
    uint32_t processMask = 1;
    bool acceptProcessSettings = true;
    std::optional<uint32_t> refusedThreadMask;
    std::vector<uint32_t> askedThreadMasks;
    uint32_t threadMask = 0;
    int threadPriority = 99;
    int yields = 0;
};

} // namespace testsupport
