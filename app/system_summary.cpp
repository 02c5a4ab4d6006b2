/*
 * Fills the shared machine description's renderer and driver texts from the engine's hardware
 * capabilities, leaving it as it was when there is no renderer or no capabilities.
 */
#include "app/system_summary.h"

#include "engine/orvane.h"

#include <cstdio>

SystemSummary systemSummary;

void buildSystemSummary()
{
    using namespace Orvane_nsp;
    ovRenderer* renderer = ovRenderer::m_pInstance;
    ovHardwareCaps* caps = renderer ? renderer->getHardwareCaps() : nullptr;
    if (!caps)
        return;
    std::snprintf(systemSummary.renderer, sizeof systemSummary.renderer, "%s", caps->getHardwareModelStr());
    std::snprintf(systemSummary.drivers, sizeof systemSummary.drivers, "OpenGL %s", caps->getOpenGLVersionStr());
    systemSummary.active_gpus = 1;
}
