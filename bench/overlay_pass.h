#pragma once
#include "records/run_settings.h"
#include "bench/overlay_text.h"
#include "engine/ov_font.h"
#include "engine/ov_renderer.h"

#include <cstdint>

struct FurSceneObjects;

// What is drawn over the fur: the progress bar of a Benchmarking run, the
// logo and the text lines. The quads set their own material state when they
// render; the texts are drawn between beginText and endText, which set up the
// pixel projection and blending for glyphs and put the scene's state back.
class OverlayPass {
public:
    // Grows the bar by this frame's share of the run, then draws its strip
    // and the bar over it. Nothing without a bar (Stability Test).
    void drawProgressBar(const FurSceneObjects& objects, const RunSettings& settings, int32_t width,
                         float stepSeconds);
    // Nothing when the logo picture could not be made.
    void drawLogo(const FurSceneObjects& objects, float stepSeconds);
    // The lines in order; `betweenLines` runs after the head lines and before
    // the last one, for lines drawn only in some runs (the check frames'
    // errors line).
    template <typename BetweenLines>
    void drawTexts(Orvane_nsp::ovFont& font, const OverlayInputs& inputs, BetweenLines&& betweenLines)
    {
        Orvane_nsp::ovRenderer* renderer = Orvane_nsp::ovRenderer::m_pInstance;
        renderer->beginText(Orvane_nsp::OV_RENDER_PASS_TYPE::Main);
        overlayHeadLines(inputs, head_);
        for (const OverlayLine& line : head_)
            drawLine(font, line);
        betweenLines();
        overlayLastLine(inputs, last_);
        drawLine(font, last_);
        if (overlayGpuLine(inputs, gpu_))
            drawLine(font, gpu_);
        renderer->endText(Orvane_nsp::OV_RENDER_PASS_TYPE::Main);
    }

    // Inside drawTexts (from `betweenLines`): the check frames' error count.
    void drawErrorsLine(Orvane_nsp::ovFont& font, uint32_t errors)
    {
        overlayErrorsLine(errors, errors_);
        drawLine(font, errors_);
    }

private:
    static void drawLine(Orvane_nsp::ovFont& font, const OverlayLine& line);

    // Filled anew every frame; kept here so that a frame allocates nothing.
    OverlayLine head_[overlayHeadLineCount];
    OverlayLine last_;
    OverlayLine gpu_;
    OverlayLine errors_;
};
