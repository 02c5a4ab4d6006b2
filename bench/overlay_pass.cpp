#include "bench/overlay_pass.h"

#include "bench/fur_scene_builder.h"
#include "engine/orvane.h"

using namespace Orvane_nsp;

void OverlayPass::drawProgressBar(const FurSceneObjects& objects, const RunSettings& settings, int32_t width,
                                  float stepSeconds)
{
    if (!objects.progressBar || !objects.progressBarBackground)
        return;
    // The right-hand corners (vertices 3 and 1) move; the left edge stays.
    const float dx = progressBarGrowth(width, settings, stepSeconds);
    for (int index : {3, 1}) {
        const ovVector4 p = objects.progressBar->getVertexPosition(index);
        objects.progressBar->setVertexPosition(index, p.x + dx, p.y, p.z);
    }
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
    if (line.setsColour) {
        font.red = line.red;
        font.green = line.green;
        font.blue = line.blue;
    }
    font.style = 0;
    ovRenderer::m_pInstance->drawText(&font);
}
