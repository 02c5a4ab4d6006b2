// The temperature graph through the drawing calls it makes: where the chart,
// the curve, the reference lines and the labels go, and in which colours.
#include "thermal/graph_canvas.h"
#include "thermal/temperature_graph.h"
#include "tests/support/recording_graph_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orvane_nsp::ovVector4;
using testsupport::Label;
using testsupport::Line;
using testsupport::RecordingCanvas;

namespace {

// Compares red, green and blue one by one and requires a fully opaque alpha.
void expectColor(const ovVector4& c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.x, r);
    EXPECT_FLOAT_EQ(c.y, g);
    EXPECT_FLOAT_EQ(c.z, b);
    EXPECT_FLOAT_EQ(c.w, 1.0f);
}

// Overlay units (origin at the centre, y up) of a 1280 x 1024 window.
constexpr float left = -470, right = 630, bottom = -492, top = -312;
// 2 units per degree from 30 at the bottom. For example, 50 gives -492 + 40 = -452, and 120 gives
// -312, which is top, so the chart spans 90 degrees in 180 units.
float heightOf(float celsius) { return bottom + 2.0f * (celsius - 30.0f); }

const std::string deg = "\xB0"; // Windows-1252 degree sign

} // namespace

// An empty sample list yields no call at all, not even begin and end.
TEST(TemperatureGraph, NothingAtAllWithoutSamples)
{
    TemperatureGraph graph;
    RecordingCanvas canvas;
    graph.draw(canvas, {}, 1280, 1024);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(TemperatureGraph, OneSampleAt1280x1024)
{
    TemperatureGraph graph;
    RecordingCanvas canvas;
    graph.draw(canvas, {50.0f}, 1280, 1024);

    // Begin and end bracket the drawing. Only the two dashed lines sit between stipple on and
    // stipple off, and the four labels come last.
    const std::vector<std::string> order = {"begin", "width", "strip", "width", "line", "line", "stipple on",
                                            "line", "line", "stipple off", "text", "text", "text", "text", "end"};
    EXPECT_EQ(canvas.calls, order);
    EXPECT_EQ(canvas.overlayWidth, 1280);
    EXPECT_EQ(canvas.overlayHeight, 1024);
    EXPECT_FLOAT_EQ(canvas.nearPlane, 0.1f);
    EXPECT_FLOAT_EQ(canvas.farPlane, 10.0f);

    // One point, one step (1.1 units) right of the vertical axis, 2 units a degree.
    ASSERT_EQ(canvas.strip.size(), 1u);
    // Sample 0 sits one step in, not on the axis: -470 + 1.1 = -468.9.
    EXPECT_FLOAT_EQ(canvas.strip[0].x, left + 1.1f);
    EXPECT_FLOAT_EQ(canvas.strip[0].y, heightOf(50.0f));
    EXPECT_FLOAT_EQ(canvas.strip[0].z, -1.0f);
    EXPECT_FLOAT_EQ(canvas.strip[0].w, 1.0f);
    expectColor(canvas.stripColor, 1.0f, 0.7f, 0.2f);
    EXPECT_FLOAT_EQ(canvas.stripWidth, 2.0f);

    ASSERT_EQ(canvas.lines.size(), 4u);
    // Horizontal axis: window pixels x 170 to 1270 at y 1004, solid green.
    const Line& axisX = canvas.lines[0];
    // Adding half the width gives window pixels: -470 + 640 = 170 and 630 + 640 = 1270. y is
    // flipped: 512 - (-492) = 1004.
    EXPECT_FLOAT_EQ(axisX.p1.x + 640, 170);
    EXPECT_FLOAT_EQ(axisX.p2.x + 640, 1270);
    EXPECT_FLOAT_EQ(512 - axisX.p1.y, 1004);
    EXPECT_FLOAT_EQ(512 - axisX.p2.y, 1004);
    expectColor(axisX.color1, 0, 1, 0);
    expectColor(axisX.color2, 0, 1, 0);
    // Vertical axis: y 1004 up to 824, green to red.
    const Line& axisY = canvas.lines[1];
    EXPECT_FLOAT_EQ(axisY.p1.x + 640, 170);
    EXPECT_FLOAT_EQ(axisY.p2.x + 640, 170);
    EXPECT_FLOAT_EQ(512 - axisY.p1.y, 1004);
    // The vertical axis ends at top: 512 - (-312) = 824.
    EXPECT_FLOAT_EQ(512 - axisY.p2.y, 824);
    expectColor(axisY.color1, 0, 1, 0);
    expectColor(axisY.color2, 1, 0, 0);
    for (const Line* axis : {&axisX, &axisY}) {
        EXPECT_FLOAT_EQ(axis->width, 2.0f);
        EXPECT_EQ(axis->factor, 1);
        EXPECT_EQ(axis->pattern, 0xFFFF);
        EXPECT_FALSE(axis->stippled);
        EXPECT_FLOAT_EQ(axis->p1.z, -1.0f);
    }
    // The two dashed grey lines lie at the one sample's height.
    for (int i : {2, 3}) {
        const Line& dashed = canvas.lines[size_t(i)];
        EXPECT_FLOAT_EQ(dashed.p1.x, left);
        EXPECT_FLOAT_EQ(dashed.p2.x, right);
        EXPECT_FLOAT_EQ(dashed.p1.y, heightOf(50.0f));
        EXPECT_FLOAT_EQ(dashed.p2.y, heightOf(50.0f));
        expectColor(dashed.color1, 0.5f, 0.5f, 0.5f);
        expectColor(dashed.color2, 0.5f, 0.5f, 0.5f);
        EXPECT_FLOAT_EQ(dashed.width, 1.0f);
        EXPECT_EQ(dashed.factor, 1);
        EXPECT_EQ(dashed.pattern, 0xF0F0);
        EXPECT_TRUE(dashed.stippled);
    }

    // Labels: the scale's ends at the left, the samples' at x 720. 50 degrees
    // is 20/90 of the way from green to red.
    ASSERT_EQ(canvas.labels.size(), 4u);
    const Label& low = canvas.labels[0];
    EXPECT_EQ(low.text, "30" + deg + "C");
    EXPECT_EQ(low.x, 175);
    // 20 pixels above the axis at 1004.
    EXPECT_EQ(low.y, 984);
    EXPECT_EQ(low.red, 0.0f);
    EXPECT_EQ(low.green, 1.0f);
    const Label& high = canvas.labels[1];
    EXPECT_EQ(high.text, "120" + deg + "C");
    EXPECT_EQ(high.x, 175);
    EXPECT_EQ(high.y, 810);
    EXPECT_EQ(high.red, 1.0f);
    EXPECT_EQ(high.green, 0.0f);
    const Label& current = canvas.labels[2];
    EXPECT_EQ(current.text, "50" + deg + "C (Current) - 50" + deg + "C (Max)"); // Max starts at 0
    EXPECT_EQ(current.x, 720);
    EXPECT_EQ(current.y, 512 - int(heightOf(50.0f) + 20)); // 512 - (-452 + 20)
    // The colour runs linearly over 30 to 120: (50 - 30) / 90 of red, and the rest green.
    EXPECT_FLOAT_EQ(current.red, 20.0f / 90.0f);
    EXPECT_FLOAT_EQ(current.green, 1.0f - 20.0f / 90.0f);
    EXPECT_EQ(current.blue, 0.0f);
    const Label& min = canvas.labels[3];
    EXPECT_EQ(min.text, "50" + deg + "C (Min)");
    EXPECT_EQ(min.x, 720);
    EXPECT_EQ(min.y, 964);
}

TEST(TemperatureGraph, AThousandNewestSamplesWhileMinAndTheLowerLineKeepTheFirst)
{
    std::vector<float> samples(1500);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 40.0f + float(i % 50); // sample 0 is 40, sample 500 is 40, 1499 is 89
    samples[0] = 35.5f;
    TemperatureGraph graph;
    RecordingCanvas canvas;
    graph.draw(canvas, samples, 1280, 1024);

    ASSERT_EQ(canvas.strip.size(), 1000u);
    for (size_t j : {size_t(0), size_t(1), size_t(777), size_t(999)}) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(canvas.strip[j].x, left + float(j + 1) * 1.1f, 1e-3);
        // Only the newest 1000 samples, 500 to 1499, are drawn, so strip[j] shows samples[500 +
        // j].
        EXPECT_FLOAT_EQ(canvas.strip[j].y, heightOf(samples[500 + j]));
    }
    // 1000 × 1.1 = 1100 = right - left, so the 1000th point lands on the right edge.
    EXPECT_NEAR(canvas.strip[999].x, right, 1e-3); // the full chart only with 1000 samples
    ASSERT_EQ(canvas.lines.size(), 4u);
    // The lower line takes the minimum over all 1500 samples, 35.5 from sample 0, which is no
    // longer drawn. The upper line is at 89.
    EXPECT_FLOAT_EQ(canvas.lines[2].p1.y, heightOf(35.5f));
    EXPECT_FLOAT_EQ(canvas.lines[3].p1.y, heightOf(89.0f));
    ASSERT_EQ(canvas.labels.size(), 4u);
    EXPECT_EQ(canvas.labels[2].text, "89" + deg + "C (Current) - 89" + deg + "C (Max)");
    EXPECT_EQ(canvas.labels[3].text, "35" + deg + "C (Min)"); // truncated, not rounded
}

TEST(TemperatureGraph, SamplesOutsideTheScaleAreDrawnOutsideTheChartInPureColours)
{
    // Heights stay linear beyond the scale: 130 gives -492 + 200 = -292, which is top + 20, and 25
    // gives bottom - 10. Only the label colours stop at pure red or pure green.
    struct Case {
        float celsius;
        float expectedHeight; // overlay units
        float red, green;
        const char* text;
    } cases[] = {
        {130.0f, top + 20.0f, 1.0f, 0.0f, "130\xB0" "C (Current) - 130\xB0" "C (Max)"},
        {25.0f, bottom - 10.0f, 0.0f, 1.0f, "25\xB0" "C (Current) - 25\xB0" "C (Max)"},
        {120.0f, top, 1.0f, 0.0f, "120\xB0" "C (Current) - 120\xB0" "C (Max)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.celsius);
        TemperatureGraph graph;
        RecordingCanvas canvas;
        graph.draw(canvas, {c.celsius}, 1280, 1024);
        ASSERT_EQ(canvas.strip.size(), 1u);
        EXPECT_FLOAT_EQ(canvas.strip[0].y, c.expectedHeight);
        ASSERT_EQ(canvas.labels.size(), 4u);
        EXPECT_EQ(canvas.labels[2].text, c.text);
        EXPECT_EQ(canvas.labels[2].red, c.red);
        EXPECT_EQ(canvas.labels[2].green, c.green);
        EXPECT_EQ(canvas.labels[3].red, c.red); // the Min label is the same sample here
    }
}

TEST(TemperatureGraph, MaxOnlyGrowsAndThePlaceStaysWhenTheWindowChanges)
{
    TemperatureGraph graph;
    std::vector<float> samples = {60.0f};
    RecordingCanvas first;
    graph.draw(first, samples, 1280, 1024);
    samples.push_back(72.9f);
    samples.push_back(65.0f);
    RecordingCanvas later;
    graph.draw(later, samples, 640, 480); // a changed window size
    EXPECT_EQ(later.labels[2].text, "65" + deg + "C (Current) - 65" + deg + "C (Max)")
        << "only the newest sample is compared with the maximum";
    samples.push_back(80.0f);
    samples.push_back(70.0f);
    RecordingCanvas third;
    // Drawing {80} alone makes 80 a newest sample and so raises the maximum. Both draws record
    // into one canvas, so the second draw's current label is index 4 + 2 = 6.
    graph.draw(third, {80.0f}, 640, 480);
    graph.draw(third, samples, 640, 480);
    EXPECT_EQ(third.labels[6].text, "70" + deg + "C (Current) - 80" + deg + "C (Max)");
    // The maximum is kept in the graph object across draws.
    EXPECT_FLOAT_EQ(graph.maxTemperature(), 80.0f);
    // The chart keeps the geometry of its first draw.
    EXPECT_FLOAT_EQ(later.lines[0].p1.x, left);
    EXPECT_FLOAT_EQ(later.lines[0].p2.x, right);
    EXPECT_EQ(later.labels[0].x, 175);
    EXPECT_EQ(later.labels[0].y, 984);
    ASSERT_EQ(later.strip.size(), 3u);
    // Three samples give three steps, so the newest sits at -470 + 3.3.
    EXPECT_NEAR(later.strip[2].x, left + 3 * 1.1f, 1e-3);
}
