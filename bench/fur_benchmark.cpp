#include "bench/fur_benchmark.h"

#include "app/messages.h"
#include "app/run_settings.h"
#include "app/system_summary.h"
#include "bench/assets/embedded_assets.h"
#include "bench/fur_geometry.h"
#include "bench/fur_layers.h"
#include "bench/fur_shells.h"
#include "bench/overlay_text.h"
#include "bench/run_stats.h"
#include "engine/orvane.h"

#include <cstdio>

using namespace Orvane_nsp;

FurBenchmark furBenchmark;

namespace {

constexpr OV_BOOLEAN on = OV_TRUE;
constexpr OV_BOOLEAN off = OV_FALSE;

void makeMaterialOverlay(ovMaterial* material)
{
    ovRendererCtx* ctx = material->getRendererCtx();
    ctx->setRenderingState(OV_RENDERER_STATE::AlphaTest, off);
    ctx->setPolygonMode(OV_FACE_TYPE::FrontAndBack, OV_POLYGON_MODE::Fill);
    ctx->setPolygonMode(OV_FACE_TYPE::Front, OV_POLYGON_MODE::Fill);
    ctx->setRenderingState(OV_RENDERER_STATE::Blending, on);
}

void replaceMaterials(ovObject* object, ovMaterial* material)
{
    ovShader* shader = object->getShader();
    shader->clearMaterialList();
    shader->addMaterial(material);
}

} // namespace

void FurBenchmark::failBuild()
{
    Orvane::getInstance()->destroyRenderWindow(renderWindow);
    renderWindow = nullptr;
}

void FurBenchmark::chooseRunConstants(bool xtremeBurning)
{
    furStrandCount = xtremeBurning ? 600000 : 350000;
    shellCount = xtremeBurning ? 120 : 100;
    furTextureSize = xtremeBurning ? 1024 : 512;
    maxFurLength = xtremeBurning ? 16.0f : 15.0f;
    furTextureCount = 10;
}

int FurBenchmark::buildScene(void* window, int sceneWidth, int sceneHeight)
{
    // 1-3: the render window and its renderer.
    buildStart_ = std::chrono::steady_clock::now();
    firstFrameLogged_ = false;
    width = sceneWidth;
    height = sceneHeight;
    ovTraceMgr::getInstance()->setTraceLevel(OV_TRACE_LEVEL::Info);

    Orvane* engine = Orvane::getInstance();
    renderWindow = engine->createRenderWindow(window, width, height, 32, 24, 8, runSettings.msaa,
                                              runSettings.gl3_context, OV_RENDERER_TYPE::OpenGL);
    if (!renderWindow) {
        showError("Could not create a render window. Demo startup failed.");
        return 1;
    }
    engine->setCurrentRenderWindow(renderWindow);
    ovRenderer* renderer = ovRenderer::m_pInstance;
    if (renderer)
        renderer->initRenderer();

    // 4-5: OpenGL 2.0 and the sample count in effect.
    ovHardwareCaps* caps = renderer ? renderer->getHardwareCaps() : nullptr;
    if (!caps || caps->getOpenGLMajorVersion() < 2 || !renderer->gl()) {
        showError("This Benchmark requires an OpenGL 2.0 compliant graphics controller. Startup failed.\n\r"
                  "NVIDIA Geforce 6 and higher (with the latest Forceware drivers)\n\r"
                  "or ATI Radeon X1000 and higher (with the latest Catalyst drivers) are good choice!");
        failBuild();
        return 1;
    }
    systemSummary.msaa_samples = renderer->getMsaaSamples();

    // 6-7: run constants, the layer array, the scene.
    chooseRunConstants(runSettings.xtreme_burning != 0);
    furTextures.assign(size_t(furTextureCount), nullptr);
    scene = ovSceneMgr::getInstance()->createScene("Main_Scene");
    scene->setBkgColor(0.0f, 0.0f, 0.0f, 1.0f);

    // 8: the fur shader.
    furShader = ovGPUShaderMgr::getInstance()->createGPUShader("EffectShader");
    if (!furShader) {
        // Frames cannot be drawn without it: end the run like a shader error.
        showError("Could not create the fur shader. Fur Benchmark startup failed.");
        failBuild();
        return 1;
    }
    if (furShader->loadVertexShaderFromMemory(assets::furVertexShader.text(), assets::furVertexShader.size + 1) !=
        OV_SUCCESS) {
        showError("Vertex Shader Error: %s", furShader->getVertexShaderLog());
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "Vertex Shader Error: %s", furShader->getVertexShaderLog());
        failBuild();
        return 1;
    }
    if (furShader->loadPixelShaderFromMemory(assets::furPixelShader.text(), assets::furPixelShader.size + 1) !=
        OV_SUCCESS) {
        showError("Pixel Shader Error: %s", furShader->getPixelShaderLog());
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "Pixel Shader Error: %s", furShader->getPixelShaderLog());
        failBuild();
        return 1;
    }
    furShader->bind();
    furShader->setUniform1f("UVScale", 1.0f);
    furShader->setUniform1i("tigerMap", 0);
    furShader->setUniform1i("furMap", 1);
    furShader->unbind();

    // 9-11: layer textures, the colour picture, the effect file.
    createFurTextures();
    ovTexture* furColor = loadFurColorTexture();
    if (!furColor) {
        showError("Could not load fur color texture. Fur Benchmark startup failed.");
        failBuild();
        return 1;
    }
    if (runSettings.run_mode != 1 && runSettings.add_post_processing)
        setUpPostProcessing();

    // 12-13: the camera.
    const float aspect = sceneAspect(width, height);
    camera = ovCameraMgr::getInstance()->createCameraPerspective("Main_Camera", 60.0f, aspect, 1.0f, 2000.0f);
    scene->addObject(camera);
    camera->setViewport(0, 0, width, height);
    camera->setProjPerspParams(60.0f, aspect, 1.0f, 4000.0f);
    const ovVector4 eye(0.0f, 20.0f, 140.0f, 1.0f), lookAt(0.0f, 0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f, 1.0f);
    camera->setViewParams(&eye, &lookAt, &up);
    camera->update(0.016f);
    camera->notifyEvent(OV_EVENT::ViewportChanged, on);
    camera->notifyEvent(OV_EVENT::ViewChanged, on);
    camera->notifyEvent(OV_EVENT::ProjChanged, on);
    camera->applyToRenderer();

    // 14: two lights.
    const struct {
        const char* name;
        float x, y, z;
    } lights[] = {{"FurLight01", 20.0f, 50.0f, 100.0f}, {"FurLight02", -20.0f, -50.0f, 100.0f}};
    const ovVector4 lightAmbient(0.3f, 0.3f, 0.3f, 1.0f), lightDiffuse(0.8f, 0.8f, 0.6f, 1.0f);
    for (const auto& l : lights) {
        ovLight* light = ovLightMgr::getInstance()->createLightPoint(l.name, 0.0f, 1000.0f, 1000.0f, 1.0f, 0.0f, 0.0f);
        scene->addObject(light);
        light->setAmbientColor(&lightAmbient);
        light->setDiffuseColor(&lightDiffuse);
        light->getTripod()->setPosition(l.x, l.y, l.z);
        light->getTripod()->setLookatPoint(0.0f, 0.0f, 0.0f);
        light->notifyEvent(OV_EVENT::FrustumCull, off);
    }

    // 15: temperatures.
    loadTemperatureSources();
    currentTemperature = readTemperature();

    // 16-19: materials and meshes.
    buildFurMaterial(furColor);
    if (!furMaterial) {
        showError("Could not create the fur material. Fur Benchmark startup failed.");
        failBuild();
        return 1;
    }
    buildInnerMaterial(furColor);
    buildMeshes(aspect);

    // 20-23: background, logo, progress bar, font.
    buildBackground();
    buildLogo();
    if (runSettings.run_mode == 1)
        buildProgressBar();
    std::snprintf(font.faceName, sizeof font.faceName, "%.127s", "Verdana");
    font.height = 12;
    renderer->createFont(&font);

    // 24: renderer-wide states.
    renderer->disableState(OV_RENDERER_STATE::CullFace);
    if (runSettings.msaa > 0)
        renderer->enableState(OV_RENDERER_STATE::Multisample);
    else
        renderer->disableState(OV_RENDERER_STATE::Multisample);

    firstFrame = 1;
    sceneBuilt = 1;
    ovTraceMgr::getInstance()->logTrace(
        OV_TRACE_LEVEL::Info, "buildScene: %.1f ms", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart_).count());
    return 0;
}

void FurBenchmark::createFurTextures()
{
    ovTextureMgr* textures = ovTextureMgr::getInstance();
    for (int32_t i = 0; i < furTextureCount && size_t(i) < furTextures.size(); ++i) {
        const FurLayerParams params = furLayerParams(i, furTextureCount, furStrandCount);
        ovTexture* texture = textures->createTexture2D(furTextureSize, furTextureSize);
        if (!texture)
            continue;
        furTextures[size_t(i)] = texture;
        texture->changePixelFormat(OV_PIXEL_FORMAT::RGBA);
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::S);
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::T);
        texture->setFilteringMode(OV_TFM::Bilinear);
        ovTextureData* data = texture->getTexData();
        // The dots are written into the engine's own buffer; a buffer of any
        // other shape is left as the engine made it.
        if (data && data->getData() && data->getWidth() == furTextureSize && data->getHeight() == furTextureSize &&
            data->getBytesPerPixel() == 4) {
            data->fillWithColor(params.fill, params.fill, params.fill, 0.0f);
            writeFurLayerDots(data->getData(), furTextureSize, params);
        }
        if (data) {
            data->setState(OV_TEX_DATA_STATE::KeepCopy, off);
            data->setState(OV_TEX_DATA_STATE::Dirty, on);
        }
        texture->bind(OV_RENDER_PASS_TYPE::Main);
    }
}

ovTexture* FurBenchmark::loadFurColorTexture()
{
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D(
        "fur_color_texture", assets::furColorPicture.data, assets::furColorPicture.size);
    if (texture) {
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::S);
        texture->setAddressingMode(OV_TAM::Repeat, OV_TEX_COORD::T);
        texture->setFilteringMode(OV_TFM::Bilinear);
        texture->bind(OV_RENDER_PASS_TYPE::Main);
    }
    return texture;
}

void FurBenchmark::buildFurMaterial(ovTexture* furColor)
{
    furMaterial = ovMaterialMgr::getInstance()->createMaterial("fur_mat");
    if (!furMaterial)
        return;
    const ovVector4 ambient(0.4f, 0.3f, 0.2f, 1.0f), diffuse(0.9f, 0.8f, 0.8f, 1.0f);
    furMaterial->setAmbientColor(&ambient);
    furMaterial->setDiffuseColor(&diffuse);
    ovRendererCtx* ctx = furMaterial->getRendererCtx();
    ctx->setRenderingState(OV_RENDERER_STATE::AlphaTest, on);
    ctx->setRenderingState(OV_RENDERER_STATE::DepthWrite, off);
    ctx->setRenderingState(OV_RENDERER_STATE::Lighting, on);
    ctx->setPolygonMode(OV_FACE_TYPE::FrontAndBack, OV_POLYGON_MODE::Fill);
    ctx->setPolygonMode(OV_FACE_TYPE::Front, OV_POLYGON_MODE::Fill);
    ctx->setRenderingState(OV_RENDERER_STATE::Blending, on);
    ctx->setBlendingFactors(OV_BLENDING_FACTOR::SrcAlpha, OV_BLENDING_FACTOR::OneMinusSrcAlpha);
    ctx->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
    furMaterial->addTexture(furColor, ovMaterial::nextFreeUnit);
    furMaterial->setGpuShader(furShader, OV_GPU_SHADER_TYPE::Main);
}

void FurBenchmark::buildInnerMaterial(ovTexture* furColor)
{
    innerMaterial = ovMaterialMgr::getInstance()->createMaterial("inner_fur_mat");
    if (!innerMaterial)
        return;
    const ovVector4 ambient(0.4f, 0.4f, 0.4f, 1.0f), diffuse(0.8f, 0.8f, 0.8f, 1.0f),
        specular(0.1f, 0.1f, 0.1f, 1.0f);
    innerMaterial->setAmbientColor(&ambient);
    innerMaterial->setDiffuseColor(&diffuse);
    // The third colour and the scalar: a faint specular highlight.
    innerMaterial->setSpecularColor(&specular);
    innerMaterial->setShininess(1.0f);
    ovRendererCtx* ctx = innerMaterial->getRendererCtx();
    ctx->setRenderingState(OV_RENDERER_STATE::AlphaTest, off);
    ctx->setRenderingState(OV_RENDERER_STATE::Lighting, on);
    ctx->setPolygonMode(OV_FACE_TYPE::FrontAndBack, OV_POLYGON_MODE::Fill);
    ctx->setPolygonMode(OV_FACE_TYPE::Front, OV_POLYGON_MODE::Fill);
    ctx->setRenderingState(OV_RENDERER_STATE::Blending, off);
    ctx->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
    innerMaterial->addTexture(furColor, ovMaterial::nextFreeUnit);
}

void FurBenchmark::buildMeshes(float aspect)
{
    const FurGeometry geometry =
        furGeometry(runSettings.run_mode, runSettings.xtreme_burning != 0, FurShape(meshShape()), aspect);
    auto build = [&](ovMesh* mesh, const FurMeshShape& shape) {
        if (shape.box)
            mesh->buildBox(shape.a, shape.b, shape.c, shape.s1, shape.s2, shape.s3);
        else
            mesh->buildTorus(shape.a, shape.b, shape.s1);
        mesh->initOriginalVertexData(OV_VERTEX_ATTRIB::Position | OV_VERTEX_ATTRIB::Normal);
        mesh->computeNormals();
        mesh->averageNormals(0.1f);
        if (geometry.stretch)
            mesh->scaleVertices(aspect, 1.0f, 1.0f);
    };
    auto finish = [&](ovMesh* mesh, const char* material) {
        const int faces = mesh->getMeshData()->getNumFaces();
        mesh->clearAllMaterials();
        mesh->assignMaterialToFaces(material, 0, faces - 1);
        mesh->commitMaterials();
        mesh->getMeshData()->setOptionsState(OV_MESH_DATA_OPTION::GpuBuffers, on);
    };
    auto move = [&](ovMesh* mesh) {
        if (geometry.spin) {
            mesh->notifyEvent(OV_EVENT::AutoSpin, on);
            mesh->setAutoSpinAngles(11.0f, 7.0f, 3.0f);
        } else {
            mesh->getTripod()->pitch(90.0f, OV_TRANSFORM_SPACE::Local);
        }
    };

    Orvane* engine = Orvane::getInstance();
    furMesh = engine->createMesh("FurMesh");
    scene->addObject(furMesh);
    build(furMesh, geometry.fur);
    furMesh->setRenderVertexAttribState(OV_VERTEX_ATTRIB::Color, off);
    furMesh->notifyEvent(OV_EVENT::ShowNormals, off);
    furMesh->notifyEvent(OV_EVENT::ShowBounds, off);
    furMesh->notifyEvent(OV_EVENT::SmoothShading, off);
    finish(furMesh, "fur_mat");
    furMesh->getTripod()->setPosition(0.0f, 0.0f, 0.0f);
    furMesh->getMeshData()->setVerticesColor(1.0f, 1.0f, 0.0f, 1.0f);
    furMesh->notifyEvent(OV_EVENT::FrustumCull, off);
    move(furMesh);

    innerMesh = engine->createMesh("FurMeshInner");
    scene->addObject(innerMesh);
    build(innerMesh, geometry.inner);
    innerMesh->setRenderVertexAttribState(OV_VERTEX_ATTRIB::Color, off);
    innerMesh->setRenderVertexAttribState(OV_VERTEX_ATTRIB::TexCoord1, off);
    innerMesh->notifyEvent(OV_EVENT::ShowNormals, off);
    innerMesh->notifyEvent(OV_EVENT::ShowBounds, off);
    innerMesh->notifyEvent(OV_EVENT::SmoothShading, on);
    finish(innerMesh, "inner_fur_mat");
    innerMesh->getTripod()->setPosition(0.0f, 0.0f, 0.0f);
    innerMesh->getMeshData()->setVerticesColor(1.0f, 0.0f, 0.0f, 1.0f);
    innerMesh->notifyEvent(OV_EVENT::FrustumCull, on);
    move(innerMesh);
}

void FurBenchmark::buildBackground()
{
    background = Orvane::getInstance()->createBkgImage("FurBkgImg");
    scene->addObject(background);
    background->setSize(float(width), float(height));
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial("bkg_img_mat");
    if (material)
        replaceMaterials(background, material);
    background->setVerticesColor(0.7f, 0.7f, 0.7f, 0.7f);
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D(
        "fur_bkg_texture", assets::backgroundPicture.data, assets::backgroundPicture.size);
    if (texture && material) {
        material->getRendererCtx()->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
        material->addTexture(texture, ovMaterial::nextFreeUnit);
    }
}

void FurBenchmark::buildLogo()
{
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D("tuftrunlogotex", assets::logoPicture.data,
                                                                      assets::logoPicture.size);
    if (!texture)
        return;
    logoHud = Orvane::getInstance()->createHud(nullptr);
    scene->addObject(logoHud);
    logoHud->notifyEvent(OV_EVENT::FrustumCull, off);
    logoHud->setSize(128.0f, 128.0f);
    logoHud->getTripod()->setPosition(float(70 - width / 2), float(90 - height / 2), 0.0f);
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial(nullptr);
    if (material) {
        makeMaterialOverlay(material);
        material->getRendererCtx()->setBlendingFactors(OV_BLENDING_FACTOR::One, OV_BLENDING_FACTOR::One);
        material->getRendererCtx()->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
        material->addTexture(texture, ovMaterial::nextFreeUnit);
        replaceMaterials(logoHud, material);
    }
}

void FurBenchmark::buildProgressBar()
{
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial("progressbar_mat");
    if (material) {
        makeMaterialOverlay(material);
        material->getRendererCtx()->setBlendingFactors(OV_BLENDING_FACTOR::ConstantAlpha, OV_BLENDING_FACTOR::OneMinusConstantAlpha);
    }
    Orvane* engine = Orvane::getInstance();
    progressBarBackground = engine->createHud("ProgressBarBkg_Hud");
    scene->addObject(progressBarBackground);
    if (material)
        replaceMaterials(progressBarBackground, material);
    progressBarBackground->setSize(float(width), 20.0f);
    progressBarBackground->notifyEvent(OV_EVENT::FrustumCull, off);
    progressBarBackground->getTripod()->setPosition(0.0f, float(height / 2 - 110), -0.1f);
    progressBarBackground->setVerticesColor(0.3f, 0.2f, 0.0f, 1.0f);

    progressBar = engine->createHud("ProgressBar_Hud");
    scene->addObject(progressBar);
    if (material)
        replaceMaterials(progressBar, material);
    progressBar->setSize(1.0f, 14.0f);
    progressBar->notifyEvent(OV_EVENT::FrustumCull, off);
    progressBar->getTripod()->setPosition(float(1 - width / 2), float(height / 2 - 110), 0.0f);
    progressBar->setVerticesColor(0.25f, 0.0f, 0.0f, 1.0f);
}

void FurBenchmark::renderFrame(float stepSeconds)
{
    // 1-3
    if (!sceneBuilt)
        return;
    ovRenderer* renderer = ovRenderer::m_pInstance;
    scene->update(stepSeconds);
    renderer->beginFrame(OV_FRAME_TYPE::Window);
    renderer->clearBuffers();

    // 4: the camera; the view matrix reaches the shader once.
    if (firstFrame == 1) {
        camera->notifyEvent(OV_EVENT::ViewportChanged, on);
        camera->notifyEvent(OV_EVENT::ViewChanged, on);
        camera->notifyEvent(OV_EVENT::ProjChanged, on);
        camera->applyToRenderer();
        ovMaterialMgr::getInstance()->classifyMaterials();
        scene->setActiveCamera(camera);
        firstFrame = 0;
        furShader->bind();
        furShader->setUniformMatrix4("mv", camera->getViewMatrix());
        furShader->unbind();
    } else {
        camera->notifyEvent(OV_EVENT::ViewChanged, on);
        camera->notifyEvent(OV_EVENT::ViewportChanged, on);
        camera->notifyEvent(OV_EVENT::ProjChanged, on);
        camera->applyToRenderer();
    }

    // 5-11
    const bool postProcessing = runSettings.run_mode != 1 && postProcessingActive();
    if (postProcessing)
        beginPostProcessingPass();
    scene->renderBackground(stepSeconds);
    scene->applyLights(stepSeconds);
    innerMesh->render(stepSeconds);
    drawShells();

    // 12-15
    if (postProcessing)
        renderPostProcessing();
    if (runSettings.run_mode == 1 && progressBar && progressBarBackground) {
        growProgressBar(stepSeconds);
        progressBarBackground->render(stepSeconds);
        progressBar->render(stepSeconds);
    }
    if (logoHud)
        logoHud->render(stepSeconds);
    if (runSettings.run_mode != 1)
        drawTemperatureGraph();

    // 16-19
    drawOverlay(stepSeconds);
    scene->endFrame(OV_FRAME_TYPE::Window);
    Orvane::getInstance()->displayCurrentRenderWindow();
    if (!firstFrameLogged_) {
        firstFrameLogged_ = true;
        ovTraceMgr::getInstance()->logTrace(
        OV_TRACE_LEVEL::Info, "first frame presented %.1f ms after the start of buildScene",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart_).count());
    }

    // 20
    if (screenshotRequested.load()) {
        takeScreenshot();
        screenshotRequested.store(false);
    }
}

void FurBenchmark::drawShells()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    furMaterial->applyRasterizerStateToRenderer(OV_RENDER_PASS_TYPE::Main);
    furMaterial->applyMaterialColorsToRenderer(OV_RENDER_PASS_TYPE::Main);
    furMaterial->applyTexturesToRenderer(OV_RENDER_PASS_TYPE::Main);
    furMaterial->applyBlendingStateToRenderer(OV_RENDER_PASS_TYPE::Main);

    ovMeshData* mesh = furMesh->getMeshData();
    furMesh->applyModelTransform(OV_RENDER_PASS_TYPE::Main);
    renderer->bindVertexData(mesh);
    renderer->bindIndexData(mesh);

    furShader->bind();
    furShader->setUniform1f("elapsedTime", float(runStats.elapsed_ms.load()));
    for (int32_t i = 0; i < shellCount; ++i) {
        const float layer = furShellLayer(i, shellCount);
        const float furLength = layer * maxFurLength;
        furShader->setUniform1f("FurLength", furLength);
        furShader->setUniform1f("Layer", layer);
        const int32_t k = furShellTexture(i, shellCount, furTextureCount);
        renderer->setActiveTextureUnit(1);
        // A layer the engine could not make has nothing to show: its shells are skipped.
        ovTexture* texture = k >= 0 && size_t(k) < furTextures.size() ? furTextures[size_t(k)] : nullptr;
        if (!texture)
            continue;
        texture->bind(OV_RENDER_PASS_TYPE::Main);
        renderer->drawMeshData(mesh);
    }
    furShader->unbind();
    renderer->unbindIndexData(mesh);
    renderer->unbindVertexData(mesh);
    renderer->setActiveTextureUnit(0);
}

void FurBenchmark::growProgressBar(float stepSeconds)
{
    const float dx = progressBarGrowth(width, runSettings, stepSeconds);
    for (int index : {3, 1}) {
        const ovVector4 p = progressBar->getVertexPosition(index);
        progressBar->setVertexPosition(index, p.x + dx, p.y, p.z);
    }
}

void FurBenchmark::drawOverlay(float stepSeconds)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    ovHardwareCaps* caps = renderer->getHardwareCaps();
    const OverlayInputs inputs{runSettings, runStats, systemSummary.msaa_samples,
                               caps ? caps->getHardwareModelStr() : "", width};
    auto draw = [&](const OverlayLine& line) {
        font.setText("%s", line.text);
        font.x = line.x;
        font.y = line.y;
        if (line.setsColour) {
            font.red = line.red;
            font.green = line.green;
            font.blue = line.blue;
        }
        font.style = 0;
        renderer->drawText(&font);
    };

    renderer->beginText(OV_RENDER_PASS_TYPE::Main);
    OverlayLine head[overlayHeadLineCount];
    overlayHeadLines(inputs, head);
    for (const OverlayLine& line : head)
        draw(line);
    elapsedSeconds += stepSeconds;
    if (runSettings.run_mode != 1)
        trackTemperature();
    OverlayLine last;
    overlayLastLine(inputs, last);
    draw(last);
    renderer->endText(OV_RENDER_PASS_TYPE::Main);
}

void FurBenchmark::releaseScene()
{
    sceneBuilt = 0;
    if (ovRenderer* renderer = ovRenderer::m_pInstance)
        renderer->releaseFont(&font);
    ovSceneMgr::getInstance()->destroyScene(scene);
    scene = nullptr;
    // The objects went with the scene.
    background = nullptr;
    camera = nullptr;
    progressBar = progressBarBackground = logoHud = nullptr;
    furMesh = innerMesh = nullptr;
}

void FurBenchmark::resetRunClock()
{
    lastSampleSeconds = 0.0f;
    elapsedSeconds = 0.0f;
}

void FurBenchmark::releaseRenderContext() { Orvane::getInstance()->releaseCurrentRenderWindow(); }
