/*
 * Draws a temperature chart in 2D overlay coordinates centred on the window, with y growing
 * upward. The first draw with a sample fixes the chart's edges from the window size and sizes the
 * curve buffer. Each draw then refills the curve with the newest samples and draws the axes, the
 * dashed lines at the run's first and newest sample, and the labels, all between one
 * beginOverlay2D and endOverlay2D pair. The highest newest sample is kept across draws.
 */
#include "thermal/temperature_graph.h"

#include "thermal/graph_canvas.h"

#include <algorithm>
#include <cstdio>

using Orvane_nsp::ovVector4;

namespace {

constexpr float vertexZ = -1.0f; // inside the overlay's depth range of 0.1 to 10
constexpr ovVector4 curveColor{1.0f, 0.7f, 0.2f, 1.0f};
constexpr ovVector4 green{0.0f, 1.0f, 0.0f, 1.0f};
constexpr ovVector4 red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr ovVector4 grey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr int solid = 0xFFFF;
constexpr int dashed = 0xF0F0;

// Green at the bottom of the scale, red at its top and beyond.
ovVector4 labelColor(float celsius)
{
    // Example: 75 degrees gives r = 45 / 90 = 0.5, an even mix of red and green; anything below 30
    // stays pure green.
    const float r = std::clamp((celsius - TemperatureGraph::lowCelsius) /
                                   (TemperatureGraph::highCelsius - TemperatureGraph::lowCelsius),
                               0.0f, 1.0f);
    return {r, 1.0f - r, 0.0f, 1.0f};
}

// Truncation toward zero; a reading far outside any real temperature (a
// driver's garbage) is held where the conversion stays defined.
int truncated(float value) { return value == value ? int(std::clamp(value, -1.0e6f, 1.0e6f)) : 0; }

} // namespace

void TemperatureGraph::start(int width, int height)
{
    started_ = true;
    // For a 1280 by 720 window: halfWidth 640 and halfHeight 360, so left -470, right 630, bottom
    // -340 and top -160. The 180 units from bottom to top at 2 per degree span exactly 30 to 120
    // degrees.
    halfWidth_ = width / 2;
    halfHeight_ = height / 2;
    edges_.left = float(170 - halfWidth_);
    edges_.bottom = float(20 - halfHeight_);
    edges_.right = float(halfWidth_ - 10);
    edges_.top = float(200 - halfHeight_);
    maxTemperature_ = 0.0f;
    // Sized once for the most points ever shown; each draw fills only the first `shown` of them.
    curve_.allocArray(pointCount);
    curve_.setColor(curveColor.x, curveColor.y, curveColor.z, curveColor.w);
}

float TemperatureGraph::heightOf(float celsius) const
{
    // Not clamped: a temperature outside the scale is drawn outside the chart.
    return edges_.bottom + unitsPerDegree * (celsius - lowCelsius);
}

void TemperatureGraph::draw(GraphCanvas& canvas, const std::vector<float>& samples, int width, int height)
{
    if (samples.empty())
        return;
    if (!started_)
        start(width, height);

    canvas.beginOverlay2D(width, height, 0.1f, 10.0f);

    const size_t count = samples.size();
    // With 1500 samples the first 500 are skipped and 1000 are shown; with 200, all of them are.
    const size_t firstShown = count > size_t(pointCount) ? count - size_t(pointCount) : 0;
    const int shown = int(count - firstShown);
    const float step = (edges_.right - edges_.left) / float(pointCount);
    for (int j = 0; j < shown; ++j) {
        // Point j sits j+1 steps from the left edge, so a full set of 1000 ends on the right edge;
        // with the example's 1100 units, a step is 1.1.
        const ovVector4 point(edges_.left + float(j + 1) * step, heightOf(samples[firstShown + size_t(j)]), vertexZ);
        curve_.setValue(j, &point);
    }
    canvas.setLineWidth(2.0f);
    canvas.drawLineStrip(shown, curve_.getArray(), curve_.getColor());
    canvas.setLineWidth(1.0f);

    // The first sample of the whole run, not of the part shown.
    const float first = samples.front();
    const float newest = samples.back();
    const float firstY = heightOf(first);
    const float newestY = heightOf(newest);
    drawFrame(canvas, firstY, newestY);
    drawLabels(canvas, first, newest, firstY, newestY);

    canvas.endOverlay2D();
}

void TemperatureGraph::drawFrame(GraphCanvas& canvas, float firstY, float newestY)
{
    const Edges& e = edges_;
    canvas.drawLine({e.left, e.bottom, vertexZ}, green, {e.right, e.bottom, vertexZ}, green, 2.0f, 1, solid);
    canvas.drawLine({e.left, e.bottom, vertexZ}, green, {e.left, e.top, vertexZ}, red, 2.0f, 1, solid);
    canvas.setLineStipple(true);
    for (float y : {firstY, newestY})
        canvas.drawLine({e.left, y, vertexZ}, grey, {e.right, y, vertexZ}, grey, 1.0f, 1, dashed);
    canvas.setLineStipple(false);
}

void TemperatureGraph::drawLabels(GraphCanvas& canvas, float first, float newest, float firstY, float newestY)
{
    const Edges& e = edges_;
    // Overlay units to window pixels from the top-left corner, truncated.
    auto label = [&](const char* text, float x, float y, const ovVector4& color) {
        // Example: overlay y -340 in a 720-pixel window lands 360 + 340 = 700 pixels from the top.
        canvas.drawText(text, truncated(x + float(halfWidth_)), truncated(float(halfHeight_) - y), color.x, color.y,
                        color.z);
    };
    char text[64];
    std::snprintf(text, sizeof text, "%d\xB0" "C", int(lowCelsius));
    label(text, e.left + 5.0f, e.bottom + 20.0f, green);
    std::snprintf(text, sizeof text, "%d\xB0" "C", int(highCelsius));
    label(text, e.left + 5.0f, e.top + 14.0f, red);

    // Updated before its label is drawn, so the maximum shown includes the newest sample.
    maxTemperature_ = std::max(maxTemperature_, newest);
    const float middle = e.left + (e.right - e.left) * 0.5f;
    std::snprintf(text, sizeof text, "%d\xB0" "C (Current) - %d\xB0" "C (Max)", truncated(newest),
                  truncated(maxTemperature_));
    label(text, middle, newestY + 20.0f, labelColor(newest));
    std::snprintf(text, sizeof text, "%d\xB0" "C (Min)", truncated(first));
    label(text, middle, firstY, labelColor(first));
}
