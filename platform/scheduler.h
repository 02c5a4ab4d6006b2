#pragma once
#include <cstdint>
#include <optional>

namespace platform {

// Processor placement and priorities of the process and of the calling thread.
// Every setter reports success by its result; callers that keep failures
// silent simply ignore it.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual unsigned processorCount() = 0;
    virtual uint32_t processAffinityMask() = 0;
    // Applies to every thread of the process and to threads started later.
    virtual bool setProcessAffinityMask(uint32_t mask) = 0;
    // Refused (false, nothing changed) when the mask is 0 or asks for a
    // processor outside the process mask.
    virtual bool setCurrentThreadAffinityMask(uint32_t mask) = 0;
    virtual uint32_t currentThreadAffinityMask() = 0;
    // Windows-style priority class (0x40 ... 0x100), mapped by niceForProcessClass.
    virtual bool setProcessPriorityClass(unsigned priorityClass) = 0;
    // Windows-style thread priority (-15 ... 15), mapped by niceForThreadPriority.
    virtual bool setCurrentThreadPriority(int priority) = 0;
    // Gives up the rest of the time slice (a zero-length sleep).
    virtual void yield() = 0;
};

Scheduler& systemScheduler();

// The one table from the command line's priority values to Linux nice values.
//
//   process class                     nice    thread priority            nice
//   0x40   IDLE_PRIORITY_CLASS         19     -15 IDLE                    19 (absolute)
//   0x4000 BELOW_NORMAL_PRIORITY_CLASS 10      -2 LOWEST       process nice + 4
//   0x20   NORMAL_PRIORITY_CLASS        0      -1 BELOW_NORMAL process nice + 2
//   0x8000 ABOVE_NORMAL_PRIORITY_CLASS -5       0 NORMAL       process nice
//   0x80   HIGH_PRIORITY_CLASS        -10       1 ABOVE_NORMAL process nice - 2
//   0x100  REALTIME_PRIORITY_CLASS    -20       2 HIGHEST      process nice - 4
//                                              15 TIME_CRITICAL          -20 (absolute)
//
// Relative values are clamped to Linux's range [-20, 19]. Any other value has
// no mapping and is refused. Raising priority needs CAP_SYS_NICE; without it
// the call fails, silently for the callers.
std::optional<int> niceForProcessClass(unsigned priorityClass);
std::optional<int> niceForThreadPriority(int priority, int processNice);

} // namespace platform
