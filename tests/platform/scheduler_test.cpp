/*
 * Checks the pure tables that turn numeric process priority classes and thread priorities into
 * nice values, then drives the system scheduler on the live process. The affinity tests narrow and
 * widen the real process mask and check the result from fresh threads, which take the process's
 * mask when they start. Priority values outside the tables are refused.
 */
#include "platform/scheduler.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PriorityTable, ProcessClassesMapToNiceValues)
{
    // Each pair gives a class value and the nice it should map to. A value outside the six listed,
    // such as one differing by a single bit (0x21) or all bits set, maps to no nice.
    const std::pair<unsigned, std::optional<int>> cases[] = {
        {0x40, 19}, {0x4000, 10}, {0x20, 0}, {0x8000, -5}, {0x80, -10}, {0x100, -20},
        {0, std::nullopt}, {0x21, std::nullopt}, {0xFFFFFFFF, std::nullopt},
    };
    for (const auto& [priorityClass, nice] : cases)
        EXPECT_EQ(platform::niceForProcessClass(priorityClass), nice) << priorityClass;
}

TEST(PriorityTable, ThreadPrioritiesAreRelativeExceptIdleAndTimeCritical)
{
    // A relative priority moves nice two steps per level from the process's nice, clamped to
    // 19..-20: {2, 10} gives 10 - 4 = 6, and {-2, 18} gives 22, clamped to 19. Priorities -15 and
    // 15 ignore the process's nice.
    struct {
        int priority, processNice;
        std::optional<int> nice;
    } cases[] = {
        {-15, 0, 19}, {-15, -10, 19}, {15, 10, -20},               // absolute ends
        {-2, 0, 4},   {-1, 0, 2},     {0, 0, 0}, {1, 0, -2}, {2, 0, -4},
        {2, 10, 6},   {-2, 18, 19},   {2, -18, -20},                // relative, clamped
        {3, 0, std::nullopt}, {-3, 0, std::nullopt}, {14, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::niceForThreadPriority(c.priority, c.processNice), c.nice)
            << c.priority << " at process nice " << c.processNice;
}

TEST(Scheduler, ThreadMaskOutsideTheProcessMaskIsRefused)
{
    platform::Scheduler& scheduler = platform::systemScheduler();
    // Processor 0 alone (mask 1) leaves processor 1 (mask 2) outside the process, which needs two
    // processors.
    if (scheduler.processorCount() < 2)
        GTEST_SKIP() << "needs two processors";
    ASSERT_TRUE(scheduler.setProcessAffinityMask(1));
    EXPECT_EQ(scheduler.processAffinityMask(), 1u);
    std::thread([&] {
        // A thread started after the process was placed inherits its mask.
        EXPECT_EQ(scheduler.currentThreadAffinityMask(), 1u);
        // Mask 2 lies outside the process mask and mask 0 names no processor; both are refused and
        // leave the thread's mask at 1.
        EXPECT_FALSE(scheduler.setCurrentThreadAffinityMask(2));
        EXPECT_FALSE(scheduler.setCurrentThreadAffinityMask(0));
        EXPECT_EQ(scheduler.currentThreadAffinityMask(), 1u);
        EXPECT_TRUE(scheduler.setCurrentThreadAffinityMask(1));
    }).join();
    // Widening the process to mask 3 lets a new thread move to processor 1 alone.
    ASSERT_TRUE(scheduler.setProcessAffinityMask(3));
    std::thread([&] {
        EXPECT_TRUE(scheduler.setCurrentThreadAffinityMask(2));
        EXPECT_EQ(scheduler.currentThreadAffinityMask(), 2u);
    }).join();
}

TEST(Scheduler, ProcessMaskNamingAMissingProcessorIsRefused)
{
    platform::Scheduler& scheduler = platform::systemScheduler();
    const uint32_t before = scheduler.processAffinityMask();
    // Bit 31 names processor 31, which is missing only below 32 processors; the mask was read
    // first so a refused call can be shown to leave it unchanged.
    if (scheduler.processorCount() >= 32)
        GTEST_SKIP();
    EXPECT_FALSE(scheduler.setProcessAffinityMask(1u << 31));
    EXPECT_FALSE(scheduler.setProcessAffinityMask(0));
    EXPECT_EQ(scheduler.processAffinityMask(), before);
}

TEST(Scheduler, UnknownPriorityValuesAreRefused)
{
    platform::Scheduler& scheduler = platform::systemScheduler();
    EXPECT_FALSE(scheduler.setProcessPriorityClass(12345));
    EXPECT_FALSE(scheduler.setCurrentThreadPriority(7));
    // -1 lowers the thread's priority, unlike 12345 and 7, which are in neither table.
    EXPECT_TRUE(scheduler.setCurrentThreadPriority(-1)); // lowering never needs privileges
}

} // namespace
