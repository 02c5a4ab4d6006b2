#pragma once
#include "engine/ov_curve.h"

#include <vector>

class GraphCanvas;

// The temperature chart along the bottom of a Stability Test window: an
// orange curve of the newest samples over a green axis, a vertical axis from
// green (30 degrees) to red (120 degrees), dashed grey lines at the first and
// the newest sample's height, and four labels. Nothing is drawn while there
// is no sample, so a run without a temperature reading shows no graph.
class TemperatureGraph {
public:
    static constexpr int pointCount = 1000; // samples shown, newest last
    static constexpr float lowCelsius = 30.0f;
    static constexpr float highCelsius = 120.0f;
    static constexpr float unitsPerDegree = 2.0f;

    // `samples` oldest first, degrees Celsius; `width` and `height` the
    // window's pixels. The chart's place is fixed by the size at the first
    // draw that has a sample, and stays for the rest of the run.
    void draw(GraphCanvas& canvas, const std::vector<float>& samples, int width, int height);

    // The highest newest-sample temperature drawn so far (0 before).
    float maxTemperature() const { return maxTemperature_; }

private:
    struct Edges {
        float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    };

    void start(int width, int height);
    float heightOf(float celsius) const;
    void drawFrame(GraphCanvas& canvas, float firstY, float newestY);
    void drawLabels(GraphCanvas& canvas, float first, float newest, float firstY, float newestY);

    bool started_ = false;
    Edges edges_;
    int halfWidth_ = 0;  // the window's integer halves, for label positions
    int halfHeight_ = 0;
    float maxTemperature_ = 0.0f;
    Orvane_nsp::ovCurve curve_;
};
