/*
 * Maps the priority classes and thread priorities this interface takes onto Linux nice values, and
 * applies affinity and niceness to each thread listed in /proc/self/task, because Linux sets both
 * per thread. The process mask and nice value are cached and replaced only when every thread
 * accepted the change; thread calls check against or build on these cached values. Masks cover
 * only CPUs 0 to 31.
 */
#include "platform/scheduler.h"

#include <atomic>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

// Only the six listed class values map to a nice value; any other gives nullopt and is refused by
// setProcessPriorityClass.
std::optional<int> niceForProcessClass(unsigned priorityClass)
{
    switch (priorityClass) {
    case 0x40: return 19;
    case 0x4000: return 10;
    case 0x20: return 0;
    case 0x8000: return -5;
    case 0x80: return -10;
    case 0x100: return -20;
    default: return std::nullopt;
    }
}

std::optional<int> niceForThreadPriority(int priority, int processNice)
{
    // The offsets are relative to the process nice value, clamped to the range −20 to 19. For
    // example, with a process nice of 18, priority −2 gives 18 + 4 = 22, which clamps to 19.
    // Priorities −15 and 15 ignore the process value.
    auto relative = [processNice](int offset) { return std::clamp(processNice + offset, -20, 19); };
    switch (priority) {
    case -15: return 19;
    case -2: return relative(4);
    case -1: return relative(2);
    case 0: return relative(0);
    case 1: return relative(-2);
    case 2: return relative(-4);
    case 15: return -20;
    default: return std::nullopt;
    }
}

namespace {

constexpr unsigned maskBits = 32;

pid_t currentThreadId() { return pid_t(syscall(SYS_gettid)); }

std::vector<pid_t> processThreadIds()
{
    std::vector<pid_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            // Skips the "." and ".." entries; every other name is a thread id.
            if (entry->d_name[0] != '.')
                ids.push_back(pid_t(std::atoi(entry->d_name)));
        }
        closedir(dir);
    }
    return ids;
}

cpu_set_t toCpuSet(uint32_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned cpu = 0; cpu < maskBits; ++cpu)
        if (mask & (1u << cpu))
            CPU_SET(cpu, &set);
    return set;
}

uint32_t toMask(const cpu_set_t& set)
{
    uint32_t mask = 0;
    for (unsigned cpu = 0; cpu < maskBits; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= 1u << cpu;
    return mask;
}

uint32_t affinityOf(pid_t tid)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Returns 0 when the query fails. CPUs above 31 are dropped from the mask.
    if (sched_getaffinity(tid, sizeof set, &set) != 0)
        return 0;
    return toMask(set);
}

class LinuxScheduler final : public Scheduler {
public:
    LinuxScheduler() : processMask_(affinityOf(getpid())) {}

    unsigned processorCount() override
    {
        long count = sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? unsigned(count) : 1;
    }

    uint32_t processAffinityMask() override { return processMask_.load(); }

    bool setProcessAffinityMask(uint32_t mask) override
    {
        // Like the system this stands in for: no empty mask, no processor the
        // machine does not have.
        if (mask == 0 || (mask & ~availableMask()) != 0)
            return false;
        cpu_set_t set = toCpuSet(mask);
        bool allSet = true;
        for (pid_t tid : processThreadIds())
            allSet = sched_setaffinity(tid, sizeof set, &set) == 0 && allSet;
        if (allSet)
            processMask_.store(mask);
        return allSet;
    }

    bool setCurrentThreadAffinityMask(uint32_t mask) override
    {
        // A thread mask must be a non-empty subset of the cached process mask.
        if (mask == 0 || (mask & ~processMask_.load()) != 0)
            return false;
        cpu_set_t set = toCpuSet(mask);
        return sched_setaffinity(currentThreadId(), sizeof set, &set) == 0;
    }

    uint32_t currentThreadAffinityMask() override { return affinityOf(currentThreadId()); }

    bool setProcessPriorityClass(unsigned priorityClass) override
    {
        auto nice = niceForProcessClass(priorityClass);
        if (!nice)
            return false;
        bool allSet = true;
        for (pid_t tid : processThreadIds())
            allSet = setpriority(PRIO_PROCESS, id_t(tid), *nice) == 0 && allSet;
        if (allSet)
            processNice_.store(*nice);
        return allSet;
    }

    bool setCurrentThreadPriority(int priority) override
    {
        auto nice = niceForThreadPriority(priority, processNice_.load());
        if (!nice)
            return false;
        return setpriority(PRIO_PROCESS, id_t(currentThreadId()), *nice) == 0;
    }

    void yield() override { sched_yield(); }

private:
    uint32_t availableMask()
    {
        unsigned count = std::min(processorCount(), maskBits);
        // With 8 CPUs online this gives 0xFF. Counts of 32 or more give all ones, because 1u << 32
        // is not defined.
        return count >= maskBits ? ~0u : (1u << count) - 1;
    }

    std::atomic<uint32_t> processMask_;
    // Starts from the nice value getpriority reports when the scheduler is built, and serves as
    // the base for relative thread priorities.
    std::atomic<int> processNice_{getpriority(PRIO_PROCESS, 0)};
};

} // namespace

Scheduler& systemScheduler()
{
    // Built on the first call and shared by every caller after it.
    static LinuxScheduler scheduler;
    return scheduler;
}

} // namespace platform
