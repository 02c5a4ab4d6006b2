#include "bench/check_frame_comparer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four pixels; each case changes bytes of a copy of the reference.
TEST(CheckFrameComparer, CountsPixelsWithAnyByteChanged)
{
    const std::vector<uint8_t> reference = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 128, 0, 0, 0, 0};
    const struct {
        const char* what;
        std::vector<size_t> bytes; // indices flipped
        uint64_t differing;
    } cases[] = {
        {"identical", {}, 0},
        {"one red byte", {0}, 1},
        {"alpha alone", {11}, 1},
        {"two bytes of one pixel", {4, 6}, 1},
        {"last pixel's last byte", {15}, 1},
        {"every pixel", {0, 5, 10, 15}, 4},
    };
    for (const auto& c : cases) {
        CheckFrameComparer comparer(4);
        const CheckFrameComparer::Outcome first = comparer.take(reference.data());
        EXPECT_TRUE(first.reference);
        EXPECT_EQ(first.differing, 0u);
        std::vector<uint8_t> frame = reference;
        for (size_t byte : c.bytes)
            frame[byte] ^= 0x01;
        const CheckFrameComparer::Outcome outcome = comparer.take(frame.data());
        EXPECT_FALSE(outcome.reference) << c.what;
        EXPECT_EQ(outcome.differing, c.differing) << c.what;
    }
}

// The first frame stays the reference: a wrong frame does not become the
// one the next is compared with, and a later good frame matches again.
TEST(CheckFrameComparer, FirstFrameStaysTheReference)
{
    std::vector<uint8_t> good(8, 7), bad = good;
    bad[2] = 99;
    CheckFrameComparer comparer(2);
    comparer.take(good.data());
    EXPECT_EQ(comparer.take(bad.data()).differing, 1u);
    EXPECT_EQ(comparer.take(bad.data()).differing, 1u);
    EXPECT_EQ(comparer.take(good.data()).differing, 0u);
    EXPECT_EQ(comparer.reference(), good);
}

} // namespace
