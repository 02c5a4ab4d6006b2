/*
 * Checks the benchmark's pure scene rules without a window: how fur shells map to textures and
 * lengths, which mesh and motion each run mode and shape give, the aspect ratio, the overlay's
 * text lines, the progress percentage and the progress bar's growth. Each test drives the
 * functions from plain RunSettings and RunStats values and compares them with hand-worked figures.
 * Most tests use tables of cases under SCOPED_TRACE, so a failure names its row.
 */
#include "bench/fur_geometry.h"
#include "bench/fur_shells.h"
#include "bench/overlay_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

// Lengths grow linearly with the shell's 1-based position: shell s of n gets maxLength * (s + 1) /
// n. At 100 shells and 15.0, shell 0 is 0.15 and shell 99 reaches the full 15.0.
TEST(FurShells, TextureMappingAndLengths)
{
    struct Case {
        int shells;
        int shell;
        int texture;
        float length;
        float maxLength;
    };
    // Rows sit on either side of the shells where the texture index steps, for two shell counts,
    // so an off-by-one in the mapping shows on a named row.
    const Case cases[] = {
        {100, 0, 0, 0.15f, 15.0f},  {100, 9, 0, 1.5f, 15.0f},   {100, 10, 1, 1.65f, 15.0f},
        {100, 69, 6, 10.5f, 15.0f}, {100, 70, 6, 10.65f, 15.0f}, {100, 71, 7, 10.8f, 15.0f},
        {100, 89, 8, 13.5f, 15.0f}, {100, 90, 8, 13.65f, 15.0f}, {100, 91, 9, 13.8f, 15.0f},
        {100, 99, 9, 15.0f, 15.0f}, {120, 0, 0, 16.0f / 120.0f, 16.0f}, {120, 83, 6, 16.0f * 84 / 120, 16.0f},
        {120, 84, 6, 16.0f * 85 / 120, 16.0f}, {120, 85, 7, 16.0f * 86 / 120, 16.0f},
        {120, 108, 8, 16.0f * 109 / 120, 16.0f}, {120, 119, 9, 16.0f, 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shells) + " shells, shell " + std::to_string(c.shell));
        EXPECT_EQ(furShellTexture(c.shell, c.shells, 10), c.texture);
        // The 1e-4 tolerance absorbs float rounding between the function's arithmetic and the
        // products written in the table.
        EXPECT_NEAR(furShellLength(c.shell, c.shells, c.maxLength), c.length, 1e-4f);
    }
    // Textures 6 and 8 serve 11 shells each at 100 shells, 7 and 9 serve 9.
    int uses[10] = {};
    for (int shell = 0; shell < 100; ++shell)
        ++uses[furShellTexture(shell, 100, 10)];
    const int expected[10] = {10, 10, 10, 10, 10, 10, 11, 9, 11, 9};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(uses[k], expected[k]) << "texture " << k;
    EXPECT_EQ(furShellLayer(99, 100), 1.0f); // the outermost shell is fully faded
}

// Each row gives the inputs and then what is expected for the fur mesh and the inner mesh beneath
// it: the torus or box dimensions (a, b and segment count s1), and whether the scene spins or
// stretches.
TEST(FurGeometry, MeshAndMotionTable)
{
    struct Case {
        int runMode;
        bool xtreme;
        FurShape shape;
        float aspect;
        bool furBox;
        float furA, furB;
        int furS;
        float innerA, innerB;
        int innerS;
        bool spin, stretch;
    };
    // Run mode 1 gives the same 50/15 torus whatever shape or xtreme flag is asked for. In mode 2,
    // xtreme thickens the torus to 18 and stops the spin, and in these rows it stretches only at
    // the wider aspects 1.33 and 1.6. The inner mesh is half a unit smaller than the fur mesh,
    // except for a full unit off the xtreme torus's a.
    const Case cases[] = {
        {1, false, FurShape::Torus, 1.33f, false, 50, 15, 20, 49.5f, 14.5f, 50, true, false},
        {1, true, FurShape::Cube, 1.33f, false, 50, 15, 20, 49.5f, 14.5f, 50, true, false}, // never the cube
        {2, false, FurShape::Torus, 1.33f, false, 50, 15, 20, 49.5f, 14.5f, 50, true, false},
        {2, false, FurShape::Cube, 1.33f, true, 70, 70, 4, 69.5f, 69.5f, 4, true, false},
        {2, true, FurShape::Torus, 1.33f, false, 50, 18, 20, 49.0f, 17.5f, 50, false, true},
        {2, true, FurShape::Torus, 0.75f, false, 50, 18, 20, 49.0f, 17.5f, 50, false, false},
        {2, true, FurShape::Torus, 1.0f, false, 50, 18, 20, 49.0f, 17.5f, 50, false, false},
        {2, true, FurShape::Cube, 1.6f, true, 90, 90, 8, 89.5f, 89.5f, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.runMode) + (c.xtreme ? " xtreme" : "") + " aspect " + std::to_string(c.aspect));
        const FurGeometry g = furGeometry(c.runMode, c.xtreme, c.shape, c.aspect);
        EXPECT_EQ(g.fur.box, c.furBox);
        EXPECT_EQ(g.inner.box, c.furBox);
        EXPECT_FLOAT_EQ(g.fur.a, c.furA);
        EXPECT_FLOAT_EQ(g.fur.b, c.furB);
        EXPECT_EQ(g.fur.s1, c.furS);
        EXPECT_FLOAT_EQ(g.inner.a, c.innerA);
        EXPECT_FLOAT_EQ(g.inner.b, c.innerB);
        EXPECT_EQ(g.inner.s1, c.innerS);
        EXPECT_EQ(g.spin, c.spin);
        EXPECT_EQ(g.stretch, c.stretch);
    }
}

TEST(FurGeometry, AspectRatioOfAZeroHeightWindowIsItsWidth)
{
    // A zero or negative height falls back to the width itself, as if the height were 1, rather
    // than dividing by zero or giving a negative ratio.
    EXPECT_FLOAT_EQ(sceneAspect(320, 0), 320.0f);
    EXPECT_FLOAT_EQ(sceneAspect(320, -5), 320.0f);
    EXPECT_FLOAT_EQ(sceneAspect(320, 240), 320.0f / 240.0f);
}

namespace {

// Default settings and stats are where each test starts. inputs() bundles them with the value 4, a
// renderer name and the width 320, which show up in the expected texts and positions below.
struct OverlayFixture {
    RunSettings settings;
    RunStats stats;
    OverlayInputs inputs() const { return {settings, stats, 4, "Test Renderer", 320}; }
};

// Converting to std::string makes EXPECT_EQ compare characters against the literals.
std::string text(const OverlayLine& line) { return line.text; }

} // namespace

TEST(Overlay, BenchmarkingLinesFromTheRunFigures)
{
    OverlayFixture f;
    f.settings.run_mode = 1;
    f.settings.time_based = 1;
    f.settings.max_time = 60000;
    f.stats.current_fps = 57;
    f.stats.fps_min = 40;
    f.stats.fps_avg = 55;
    f.stats.fps_max = 61;
    f.stats.frames = 3300;
    f.stats.elapsed_ms = 59999;

    OverlayLine lines[overlayHeadLineCount];
    overlayHeadLines(f.inputs(), lines);
    EXPECT_EQ(text(lines[0]), "Orvane Tuftrun - FPS=57");
    EXPECT_EQ(text(lines[1]), "FPS: Min=40 - Avg=55 - Max=61");
    EXPECT_EQ(text(lines[2]), "Run Mode: Benchmarking - MSAA=4X - Frames=3300 - Time=59 sec");
    EXPECT_EQ(text(lines[3]), "Renderer: Test Renderer");
    // Lines step 20 pixels down from (10, 10).
    const int positions[4][2] = {{10, 10}, {10, 30}, {10, 50}, {10, 70}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].x, positions[i][0]);
        EXPECT_EQ(lines[i].y, positions[i][1]);
    }
    // Yellow, then white; lines 3 and 4 keep the white.
    EXPECT_TRUE(lines[0].setsColour);
    EXPECT_EQ(lines[0].red, 1.0f);
    EXPECT_EQ(lines[0].green, 1.0f);
    EXPECT_EQ(lines[0].blue, 0.0f);
    EXPECT_TRUE(lines[1].setsColour);
    EXPECT_EQ(lines[1].blue, 1.0f);
    EXPECT_FALSE(lines[2].setsColour);
    EXPECT_FALSE(lines[3].setsColour);

    OverlayLine last;
    overlayLastLine(f.inputs(), last);
    EXPECT_EQ(text(last), "99 percent");
    // The progress text starts 100 pixels left of the window's centre: 320 / 2 - 100 = 60.
    EXPECT_EQ(last.x, 320 / 2 - 100);
    EXPECT_EQ(last.y, 100);
    EXPECT_FALSE(last.setsColour);
}

// With untouched stats the overlay prints the starting values as they are. In the Stability Test
// the last line is the screenshot hint in grey instead of a percentage.
TEST(Overlay, StartingFiguresAndStabilityTestLines)
{
    OverlayFixture f;
    f.settings.run_mode = 2;
    OverlayLine lines[overlayHeadLineCount];
    overlayHeadLines(f.inputs(), lines);
    EXPECT_EQ(text(lines[0]), "Orvane Tuftrun - FPS=0");
    EXPECT_EQ(text(lines[1]), "FPS: Min=10000 - Avg=0 - Max=0");
    EXPECT_EQ(text(lines[2]), "Run Mode: Stability Test - MSAA=4X - Frames=0 - Time=0 sec");

    OverlayLine last;
    overlayLastLine(f.inputs(), last);
    EXPECT_EQ(text(last), "Screenshot: F9");
    EXPECT_EQ(last.x, 10);
    EXPECT_EQ(last.y, 90);
    EXPECT_TRUE(last.setsColour);
    EXPECT_FLOAT_EQ(last.red, 0.7f);
    EXPECT_FLOAT_EQ(last.green, 0.7f);
    EXPECT_FLOAT_EQ(last.blue, 0.7f);
}

// One line of sensor values under the Stability Test's lines, each value
// only where the card tells it, and no line at all when none is known.
TEST(Overlay, GpuLineInStabilityTestsWithTheKnownValues)
{
    GpuReadings all;
    // Temperature and power are rounded to whole numbers on the line: 70.6 shows as 71 and 212.4
    // as 212.
    all.temperature_c = 70.6f;
    all.power_w = 212.4f;
    all.gpu_clock_mhz = 1845;
    all.gpu_load_pct = 97;
    all.fan_rpm = 1650; // not on the line
    GpuReadings clockOnly;
    clockOnly.gpu_clock_mhz = 1300;
    GpuReadings fanOnly;
    fanOnly.fan_rpm = 1200;
    struct Case {
        const char* name;
        int runMode;
        const GpuReadings* gpu;
        const char* expected; // null: no line
    };
    // The line appears only in run mode 2, and only when at least one of temperature, power, clock
    // or load is known; fan speed alone does not produce it.
    const Case cases[] = {
        {"every value", 2, &all, "GPU: 71\xB0" "C  212 W  1845 MHz  97%"},
        {"an Intel card without temperature", 2, &clockOnly, "GPU: 1300 MHz"},
        {"nothing the line shows", 2, &fanOnly, nullptr},
        {"no reading at all", 2, nullptr, nullptr},
        {"Benchmarking", 1, &all, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture f;
        f.settings.run_mode = c.runMode;
        OverlayInputs inputs = f.inputs();
        inputs.gpu = c.gpu;
        OverlayLine line;
        const bool drawn = overlayGpuLine(inputs, line);
        EXPECT_EQ(drawn, c.expected != nullptr);
        // With no line expected there is nothing more to compare.
        if (!drawn || !c.expected)
            continue;
        EXPECT_EQ(text(line), c.expected);
        EXPECT_EQ(line.x, 10);
        EXPECT_EQ(line.y, 130) << "under \"Screenshot: F9\" and \"Errors: N\"";
    }
}

// progressPercent takes elapsed over max_time when time_based is set, and frames over max_frames
// otherwise, scaled to 100 and truncated.
TEST(Overlay, Percentage)
{
    struct Case {
        int timeBased;
        int maxTime;
        int maxFrames;
        uint32_t elapsed;
        uint32_t frames;
        int32_t percent;
    };
    // A result too large for an int is clamped: 4000000000 frames of a 1-frame limit would be
    // 400000000000 percent and reads INT32_MAX.
    const Case cases[] = {
        {1, 60000, 0, 0, 0, 0},           {1, 60000, 0, 30000, 10, 50},   {1, 60000, 0, 59999, 10, 99},
        {1, 60000, 0, 61500, 10, 102},    // the last frame may pass 100: not capped
        {0, 0, 1000, 99999, 999, 99},     {0, 0, 1000, 0, 1000, 100},
        {1, -1, 0, 4000000, 0, 0},        // a negative limit is a huge unsigned one
        {1, 0, 0, 123, 0, 100},           // a zero limit: done at once, no division by zero
        {0, 0, 0, 0, 5, 100},
        {0, 0, 1, 0, 4000000000u, INT32_MAX}, // beyond the int range
    };
    for (const Case& c : cases) {
        OverlayFixture f;
        f.settings.run_mode = 1;
        f.settings.time_based = c.timeBased;
        f.settings.max_time = c.maxTime;
        f.settings.max_frames = c.maxFrames;
        f.stats.elapsed_ms = c.elapsed;
        f.stats.frames = c.frames;
        EXPECT_EQ(progressPercent(f.settings, f.stats), c.percent)
            << c.timeBased << " " << c.maxTime << " " << c.maxFrames << " " << c.elapsed << " " << c.frames;
    }
}

// Each call grows the bar by the window width spread over the limit. In time mode that is width /
// seconds * dt; in frame mode it is width / max_frames per frame, whatever dt is.
TEST(Overlay, ProgressBarGrowth)
{
    RunSettings settings;
    settings.time_based = 1;
    settings.max_time = 60000;
    // 1280 / 60 s * 0.5 s is about 10.67 pixels.
    EXPECT_NEAR(progressBarGrowth(1280, settings, 0.5f), 1280.0f / 60.0f * 0.5f, 1e-4f);
    // Over the whole time limit the bar grows by the window width.
    float total = 0.0f;
    // 600 steps of 0.1 s cover the 60 s limit, and the 0.05 tolerance allows for float
    // accumulation.
    for (int i = 0; i < 600; ++i)
        total += progressBarGrowth(320, settings, 0.1f);
    EXPECT_NEAR(total, 320.0f, 0.05f);

    settings.time_based = 0;
    settings.max_frames = 100;
    // 1280 / 100 frames = 12.8, with the 0.5 s step ignored.
    EXPECT_FLOAT_EQ(progressBarGrowth(1280, settings, 0.5f), 12.8f);
    settings.max_frames = 0;
    // A zero limit in either mode makes one call fill the whole width, just as the percentage
    // reads 100 at once.
    EXPECT_FLOAT_EQ(progressBarGrowth(1280, settings, 0.5f), 1280.0f);
    settings.time_based = 1;
    settings.max_time = 0;
    EXPECT_FLOAT_EQ(progressBarGrowth(1280, settings, 0.5f), 1280.0f);
}
