#pragma once
#include "engine/ov_math.h"

namespace Orvane_nsp {
class ovFont;
}

// What the temperature graph draws with: the engine's 2D overlay lines and
// the overlay font. Tests record the calls in its place.
class GraphCanvas {
public:
    virtual ~GraphCanvas() = default;
    // Overlay coordinates: pixels from the window centre, y upwards.
    virtual void beginOverlay2D(int width, int height, float nearPlane, float farPlane) = 0;
    virtual void endOverlay2D() = 0;
    virtual void setLineWidth(float width) = 0;
    virtual void drawLineStrip(int count, const Orvane_nsp::ovVector4* points,
                               const Orvane_nsp::ovVector4& color) = 0;
    virtual void drawLine(const Orvane_nsp::ovVector4& p1, const Orvane_nsp::ovVector4& color1,
                          const Orvane_nsp::ovVector4& p2, const Orvane_nsp::ovVector4& color2, float width,
                          int stippleFactor, int stipplePattern) = 0;
    virtual void setLineStipple(bool on) = 0;
    // `text` (Windows-1252) with its top-left corner at window pixel (x, y)
    // counted from the top-left corner of the window.
    virtual void drawText(const char* text, int x, int y, float red, float green, float blue) = 0;
};

// The engine's renderer and the overlay font.
class EngineGraphCanvas final : public GraphCanvas {
public:
    explicit EngineGraphCanvas(Orvane_nsp::ovFont& font) : font_(font) {}
    void beginOverlay2D(int width, int height, float nearPlane, float farPlane) override;
    void endOverlay2D() override;
    void setLineWidth(float width) override;
    void drawLineStrip(int count, const Orvane_nsp::ovVector4* points, const Orvane_nsp::ovVector4& color) override;
    void drawLine(const Orvane_nsp::ovVector4& p1, const Orvane_nsp::ovVector4& color1,
                  const Orvane_nsp::ovVector4& p2, const Orvane_nsp::ovVector4& color2, float width,
                  int stippleFactor, int stipplePattern) override;
    void setLineStipple(bool on) override;
    void drawText(const char* text, int x, int y, float red, float green, float blue) override;

private:
    Orvane_nsp::ovFont& font_;
};
