#include "bench/fur_benchmark.h"

#include "app/messages.h"
#include "app/run_settings.h"
#include "app/system_summary.h"
#include "engine/orvane.h"

using namespace Orvane_nsp;

FurBenchmark furBenchmark;

void FurBenchmark::failBuild()
{
    Orvane::getInstance()->destroyRenderWindow(renderWindow);
    renderWindow = nullptr;
}

int FurBenchmark::buildScene(void* window, int sceneWidth, int sceneHeight)
{
    width = sceneWidth;
    height = sceneHeight;
    ovTraceMgr::getInstance()->setTraceLevel(4);

    Orvane* engine = Orvane::getInstance();
    renderWindow = engine->createRenderWindow(window, width, height, 32, 24, 8, runSettings.msaa,
                                              runSettings.gl3_context, OV_RENDERER_OPENGL);
    if (!renderWindow) {
        showError("Could not create a render window. Demo startup failed.");
        return 1;
    }
    engine->setCurrentRenderWindow(renderWindow);
    ovRenderer* renderer = ovRenderer::m_pInstance;
    if (renderer)
        renderer->initRenderer();

    ovHardwareCaps* caps = renderer ? renderer->getHardwareCaps() : nullptr;
    if (!caps || caps->getOpenGLMajorVersion() < 2) {
        showError("This Benchmark requires an OpenGL 2.0 compliant graphics controller. Startup failed.\n\r"
                  "NVIDIA Geforce 6 and higher (with the latest Forceware drivers)\n\r"
                  "or ATI Radeon X1000 and higher (with the latest Catalyst drivers) are good choice!");
        failBuild();
        return 1;
    }
    systemSummary.msaa_samples = renderer->getMsaaSamples();

    if (runSettings.msaa > 0)
        renderer->enableState(40);
    else
        renderer->disableState(40);

    sceneBuilt = 1;
    return 0;
}

void FurBenchmark::renderFrame(float stepSeconds)
{
    if (!sceneBuilt)
        return;
    ovRenderer* renderer = ovRenderer::m_pInstance;
    renderer->beginFrame(1);
    renderer->clearBuffers();
    elapsedSeconds += stepSeconds;
    Orvane::getInstance()->displayCurrentRenderWindow();
}

void FurBenchmark::releaseScene() { sceneBuilt = 0; }

float FurBenchmark::sampleTemperature() { return 0.0f; }

void FurBenchmark::resetRunClock()
{
    lastSampleSeconds = 0.0f;
    elapsedSeconds = 0.0f;
}

void FurBenchmark::releaseRenderContext() { Orvane::getInstance()->releaseCurrentRenderWindow(); }
