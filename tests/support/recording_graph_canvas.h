/*
 * Provides a graph canvas for tests in which each override appends a call name to calls and keeps
 * its arguments, so a test can check both the order of drawing calls and what they drew. Line
 * width and stippling are held as private state and stamped onto the later strip and lines, so a
 * test sees the state in force when each was drawn.
 */
#pragma once
#include "engine/ov_math.h"
#include "thermal/graph_canvas.h"

#include <string>
#include <vector>

namespace testsupport {

// One drawLine call: both end points with their colours, the width, factor and pattern as passed,
// and the stippling state.
struct Line {
    Orvane_nsp::ovVector4 p1, color1, p2, color2;
    float width;
    int factor, pattern;
    bool stippled; // line stippling was on when it was drawn
};

// One drawText call, with its position and colour components.
struct Label {
    std::string text;
    int x, y;
    float red, green, blue;
};

// A temperature graph's canvas that draws nothing and records every call,
// in order, with the last curve, every line and every label.
class RecordingCanvas final : public GraphCanvas {
public:
    // Call names in order, such as begin, width, strip, stipple on, line, text and end.
    std::vector<std::string> calls;
    int overlayWidth = 0, overlayHeight = 0;
    float nearPlane = 0, farPlane = 0;
    // Only the last strip survives: each drawLineStrip replaces strip, stripColor and stripWidth.
    std::vector<Orvane_nsp::ovVector4> strip;
    Orvane_nsp::ovVector4 stripColor;
    float stripWidth = 0;
    std::vector<Line> lines;
    std::vector<Label> labels;

    void beginOverlay2D(int width, int height, float nearP, float farP) override
    {
        calls.push_back("begin");
        overlayWidth = width, overlayHeight = height, nearPlane = nearP, farPlane = farP;
    }
    void endOverlay2D() override { calls.push_back("end"); }
    void setLineWidth(float width) override
    {
        calls.push_back("width");
        lineWidth_ = width;
    }
    void drawLineStrip(int count, const Orvane_nsp::ovVector4* points, const Orvane_nsp::ovVector4& color) override
    {
        calls.push_back("strip");
        // Copies count points from the caller's array; a count of zero leaves the strip empty.
        strip.assign(points, points + count);
        stripColor = color;
        // The width set by the last setLineWidth, or 1 when none came before.
        stripWidth = lineWidth_;
    }
    void drawLine(const Orvane_nsp::ovVector4& p1, const Orvane_nsp::ovVector4& c1, const Orvane_nsp::ovVector4& p2, const Orvane_nsp::ovVector4& c2, float width,
                  int factor, int pattern) override
    {
        calls.push_back("line");
        // The stipple flag is copied at draw time, so a later setLineStipple does not change lines
        // already recorded.
        lines.push_back({p1, c1, p2, c2, width, factor, pattern, stipple_});
    }
    void setLineStipple(bool on) override
    {
        calls.push_back(on ? "stipple on" : "stipple off");
        stipple_ = on;
    }
    void drawText(const char* text, int x, int y, float red, float green, float blue) override
    {
        calls.push_back("text");
        labels.push_back({text, x, y, red, green, blue});
    }

private:
    float lineWidth_ = 1.0f;
    bool stipple_ = false;
};

} // namespace testsupport
