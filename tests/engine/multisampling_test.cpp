#include "engine/ov_multisampling.h"

#include <gtest/gtest.h>

using namespace Orvane_nsp;

// A framebuffer object only for a window without samples: a window with some
// (even fewer than asked) keeps them, since resolving into a multisampled
// window of another count fails.
TEST(Multisampling, FramebufferObjectOnlyWhenTheWindowHasNoSamples)
{
    struct Case {
        int requested, windowSamples, maxSamples;
        bool framebufferObjects;
        int expected;
    };
    const Case cases[] = {
        {8, 4, 8, true, 0}, // fewer than asked, but some: the window's 4 stay in effect
        {4, 2, 8, true, 0},
        {4, 4, 8, true, 0},
        {2, 8, 8, true, 0}, // more than asked
        {4, 0, 8, true, 4}, // none: the framebuffer object gives what was asked
        {8, 0, 4, true, 4}, // ... up to the driver's maximum
        {4, 0, 8, false, 0}, // no framebuffer objects: nothing to be done
        {4, 0, 0, true, 0},
        {0, 0, 8, true, 0}, // none asked for
        {0, 4, 8, true, 0},
        {-1, 0, 8, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovFramebufferSamples(c.requested, c.windowSamples, c.maxSamples, c.framebufferObjects), c.expected)
            << c.requested << " asked, window " << c.windowSamples << ", max " << c.maxSamples
            << (c.framebufferObjects ? "" : ", no framebuffer objects");
}
