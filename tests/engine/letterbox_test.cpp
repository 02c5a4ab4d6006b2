#include "engine/ov_letterbox.h"

#include <gtest/gtest.h>

using Orvane_nsp::ovLetterboxFor;

// Where the run's frame lands on the output: the limiting side fills it, the
// other is centred between bars; sizes that do not divide evenly round to the
// nearest pixel, and nothing is drawn for an empty frame or output.
TEST(Letterbox, ScalesWithTheAspectKeptAndCentres)
{
    struct Case {
        int frameW, frameH, outputW, outputH;
        int x, y, w, h;
    };
    const Case cases[] = {
        {160, 80, 320, 240, 0, 40, 320, 160},        // wider frame: bars above and below
        {1280, 1024, 1920, 1080, 285, 0, 1350, 1080}, // the dialog's default on a 16:9 output: bars at the sides
        {1280, 1024, 1024, 768, 32, 0, 960, 768},     // larger than the output: scaled down
        {640, 480, 640, 480, 0, 0, 640, 480},         // the output's own size: the whole output
        {8192, 8192, 8192, 4320, 1936, 0, 4320, 4320}, // products beyond 32 bits
        {3, 2, 100, 100, 0, 16, 100, 67},             // 66.67 rows round to 67, the odd row below
        {0, 480, 640, 480, 0, 0, 0, 0},
        {640, 480, 640, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameW << "x" << c.frameH << " on " << c.outputW << "x" << c.outputH);
        const auto box = ovLetterboxFor(c.frameW, c.frameH, c.outputW, c.outputH);
        EXPECT_EQ(box.x, c.x);
        EXPECT_EQ(box.y, c.y);
        EXPECT_EQ(box.width, c.w);
        EXPECT_EQ(box.height, c.h);
    }
}
