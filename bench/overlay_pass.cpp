/*
 * Draws the overlay quads and single text lines each frame. The bar is stretched before it
 * renders, so the drawn bar already holds this frame's growth.
 */
#include "bench/overlay_pass.h"

#include "bench/fur_scene_builder.h"
#include "engine/orvane.h"

using namespace Orvane_nsp;

void OverlayPass::drawProgressBar(const FurSceneObjects& objects, const RunSettings& settings, int32_t width,
                                  float stepSeconds)
{
    if (!objects.progressBar || !objects.progressBarBackground)
        return;
    objects.progressBar->stretchRight(progressBarGrowth(width, settings, stepSeconds));
    objects.progressBarBackground->render(stepSeconds);
    objects.progressBar->render(stepSeconds);
}

void OverlayPass::drawLogo(const FurSceneObjects& objects, float stepSeconds)
{
    if (objects.logoHud)
        objects.logoHud->render(stepSeconds);
}

void OverlayPass::drawLine(ovFont& font, const OverlayLine& line)
{
    font.setPlainText(line.text);
    font.x = line.x;
    font.y = line.y;
    // A line without its own colour keeps the font colour of the line drawn before it, since the
    // font object is shared.
    if (line.setsColour) {
        font.red = line.red;
        font.green = line.green;
        font.blue = line.blue;
    }
    font.style = 0;
    ovRenderer::m_pInstance->drawText(&font);
}
