#pragma once

// The temperature curve drawn over a Stability Test run, between the logo and
// the text lines. There are no readings to draw yet, so it draws nothing and
// leaves the GL state as it found it.
class TemperatureGraph {
public:
    void draw();
};
