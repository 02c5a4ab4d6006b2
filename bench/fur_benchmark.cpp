#include "bench/fur_benchmark.h"

#include "engine/orvane.h"
#include "thermal/graph_canvas.h"

#include <iterator>

using namespace Orvane_nsp;

namespace {
double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int FurBenchmark::buildScene(void* window, int width, int height)
{
    frame_ = FrameState{};
    frame_.buildStart = std::chrono::steady_clock::now();
    const int result = scene_.build(window, width, height,
                                    {postProcessing_, thermal_.source, thermal_.state.current});
    thermal_.sampler.published().note(thermal_.state.current);
    // Stability Tests only: a Benchmarking run's frames and score stay
    // untouched.
    if (result == 0 && in_.settings.checksFrames())
        checks_.setUp(width, height, in_.settings.save_errors);
    if (result == 0)
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "buildScene: %.1f ms", msSince(frame_.buildStart));
    return result;
}

void FurBenchmark::renderFrame(float stepSeconds)
{
    if (!scene_.built())
        return;
    const FurSceneObjects& o = scene_.objects();
    const bool benchmarking = in_.settings.isBenchmarking();
    const bool postProcessing = !benchmarking && postProcessing_.active();

    beginFrame(stepSeconds);
    if (postProcessing)
        postProcessing_.begin();
    o.scene->renderBackground(stepSeconds);
    o.scene->applyLights(stepSeconds);
    o.innerMesh->render(stepSeconds);
    shells_.draw(o, scene_.constants(), float(in_.stats.elapsed_ms.load()));
    if (postProcessing)
        postProcessing_.render(float(in_.stats.elapsed_ms.load()) * 0.001f);
    // One overlay pair around all that is drawn over the fur: the quads,
    // graph and texts inside set what each needs, and the scene's state is
    // backed up and put back once a frame, not once for each of them.
    ovRenderer* renderer = ovRenderer::m_pInstance;
    renderer->beginOverlay();
    if (benchmarking)
        overlay_.drawProgressBar(o, in_.settings, scene_.width(), stepSeconds);
    overlay_.drawLogo(o, stepSeconds);
    if (!benchmarking)
        drawTemperatureGraph();
    const char* cardName = graphicsCardName();
    const GpuReadings gpu = benchmarking ? GpuReadings{} : thermal_.source.readings();
    const OverlayInputs texts{in_.settings, in_.stats, in_.summary.msaa_samples, cardName, scene_.width(), &gpu};
    overlay_.drawTexts(scene_.font(), texts, [&] {
        if (checks_.active())
            overlay_.drawErrorsLine(scene_.font(), checks_.errors());
    });
    renderer->endOverlay();
    // The run clock and the Stability Test's temperature sample. No text of
    // this frame shows them (the GPU line was filled from the readings taken
    // above), and the graph was drawn before: they are the next frame's.
    thermal_.state.elapsedSeconds += stepSeconds;
    if (!benchmarking)
        thermal_.sampler.track(thermal_.source, thermal_.state, in_.settings.log_temperature, cardName);
    o.scene->endFrame(OV_FRAME_TYPE::Window);
    if (!benchmarking)
        screenshots_.prepare(o.camera); // F9: the presentation reads this frame
    present();
    // Out of the frame's drawing: the picture's cost lands in the next frame.
    screenshots_.take(o.camera);
}

void FurBenchmark::drawTemperatureGraph()
{
    EngineGraphCanvas canvas(scene_.font());
    thermal_.graph.draw(canvas, thermal_.sampler.history(), scene_.width(), scene_.height());
}

const char* FurBenchmark::graphicsCardName() const
{
    ovHardwareCaps* caps = ovRenderer::m_pInstance->getHardwareCaps();
    return caps ? caps->getHardwareModelStr() : "";
}

void FurBenchmark::beginFrame(float stepSeconds)
{
    const FurSceneObjects& o = scene_.objects();
    ovRenderer* renderer = ovRenderer::m_pInstance;
    o.scene->update(stepSeconds);
    renderer->beginFrame(OV_FRAME_TYPE::Window);
    renderer->clearBuffers();
    if (frame_.first) {
        o.camera->notifyEvent(OV_EVENT::ViewportChanged, OV_TRUE);
        o.camera->notifyEvent(OV_EVENT::ViewChanged, OV_TRUE);
        o.camera->notifyEvent(OV_EVENT::ProjChanged, OV_TRUE);
        o.camera->applyToRenderer();
        ovMaterialMgr::getInstance()->classifyMaterials();
        frame_.first = false;
        // The camera never moves: its view matrix reaches the shader once.
        o.furShader->bind();
        o.furShader->setUniformMatrix4("mv", o.camera->getViewMatrix());
        o.furShader->unbind();
    } else {
        o.camera->notifyEvent(OV_EVENT::ViewChanged, OV_TRUE);
        o.camera->notifyEvent(OV_EVENT::ViewportChanged, OV_TRUE);
        o.camera->notifyEvent(OV_EVENT::ProjChanged, OV_TRUE);
        o.camera->applyToRenderer();
    }
}

void FurBenchmark::present()
{
    Orvane::getInstance()->displayCurrentRenderWindow();
    if (!frame_.firstPresentLogged) {
        frame_.firstPresentLogged = true;
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info,
                                            "first frame presented %.1f ms after the start of buildScene",
                                            msSince(frame_.buildStart));
    }
}

void FurBenchmark::collectGpuFrameTimes(FrameRecorder& recorder)
{
    uint64_t times[8];
    const size_t count = Orvane::getInstance()->takeGpuFrameTimes(times, std::size(times));
    for (size_t i = 0; i < count; ++i)
        recorder.gpuFrameTime(times[i]);
}

namespace {
// The check frame's moment: the spin three seconds into a run. Any fixed
// moment would do; this one shows the torus turned, not edge-on.
constexpr float checkSpinAngles[3] = {33.0f, 21.0f, 9.0f};
constexpr float checkElapsedMs = 3000.0f;
} // namespace

bool FurBenchmark::startCheckFrame(double timeS)
{
    if (!scene_.built() || !checks_.active())
        return false;
    Orvane* engine = Orvane::getInstance();
    engine->suspendFrameTiming();
    const bool started = checks_.render(timeS, [this] { drawCheckScene(); });
    engine->resumeFrameTiming();
    return started;
}

void FurBenchmark::drawCheckScene()
{
    const FurSceneObjects& o = scene_.objects();
    ovRenderer::m_pInstance->clearBuffers();
    o.camera->notifyEvent(OV_EVENT::ViewChanged, OV_TRUE);
    o.camera->notifyEvent(OV_EVENT::ViewportChanged, OV_TRUE);
    o.camera->notifyEvent(OV_EVENT::ProjChanged, OV_TRUE);
    o.camera->applyToRenderer();
    // The meshes are put at the check moment and back: the run's own spin
    // goes on from where the visible frame left it.
    float furAngles[3], innerAngles[3];
    o.furMesh->getSpinAngles(furAngles);
    o.innerMesh->getSpinAngles(innerAngles);
    for (ovMesh* mesh : {o.furMesh, o.innerMesh})
        if (mesh->isEventRaised(OV_EVENT::AutoSpin))
            mesh->setSpinAngles(checkSpinAngles);
    o.scene->renderBackground(0.0f);
    o.scene->applyLights(0.0f);
    o.innerMesh->render(0.0f);
    shells_.draw(o, scene_.constants(), checkElapsedMs);
    o.scene->endFrame(OV_FRAME_TYPE::Window);
    o.furMesh->setSpinAngles(furAngles);
    o.innerMesh->setSpinAngles(innerAngles);
}

size_t FurBenchmark::takeCheckFrameResults(CheckFrameResult* out, size_t capacity)
{
    const size_t count = checks_.collect(out, capacity);
    // One line a check (every few seconds at most): where a run's checks
    // stand, for whoever looks at a run from outside.
    for (size_t i = 0; i < count; ++i)
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "check frame %u at %.3f s: %llu pixels differ",
                                            ++checksTraced_, out[i].time_s,
                                            static_cast<unsigned long long>(out[i].differing));
    return count;
}

bool FurBenchmark::gpuWasReset() { return Orvane::getInstance()->currentContextWasReset(); }

void FurBenchmark::releaseScene()
{
    checks_.release();
    postProcessing_.release();
    scene_.release();
}

float FurBenchmark::sampleTemperature()
{
    return thermal_.sampler.sample(thermal_.source, thermal_.state, graphicsCardName());
}

void FurBenchmark::resetRunClock()
{
    thermal_.state.lastSampleSeconds = 0.0;
    thermal_.state.elapsedSeconds = 0.0;
}

void FurBenchmark::releaseRenderContext() { Orvane::getInstance()->releaseCurrentRenderWindow(); }
