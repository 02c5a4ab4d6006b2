/*
 * Creates the render window and every engine object of the fur scene in a fixed order inside
 * build: window and renderer, capability check, fur shader, textures, optional post-processing,
 * camera, two point lights, temperature sensors, both materials, both meshes, background, logo,
 * progress bar and font. A step that cannot go on tells the user and returns through fail, which
 * destroys the render window and returns 1. The helper builders fill objects_ in place. release
 * destroys the scene and clears the handles that went with it, while the window stays until
 * takeRenderWindow hands it on.
 */
#include "bench/fur_scene_builder.h"

#include "bench/assets/embedded_assets.h"
#include "bench/fur_geometry.h"
#include "bench/fur_textures.h"
#include "bench/post_processing_pass.h"
#include "bench/vertical_sync_check.h"
#include "engine/orvane.h"
#include "engine/ov_swap_interval.h"
#include "thermal/temperature_source.h"
#include "ui/messages.h"

#include <cstdio>

using namespace Orvane_nsp;

namespace {

// Short names for the engine's boolean flags used by the state calls below.
constexpr OV_BOOLEAN on = OV_TRUE;
constexpr OV_BOOLEAN off = OV_FALSE;

// Overlay quads: filled both sides, no alpha test, blended.
void makeMaterialOverlay(ovMaterial* material)
{
    // Shared by the logo and the progress bar; each caller sets its own blending factors
    // afterwards.
    ovRendererCtx* ctx = material->getRendererCtx();
    ctx->setRenderingState(OV_RENDERER_STATE::AlphaTest, off);
    ctx->setPolygonMode(OV_FACE_TYPE::FrontAndBack, OV_POLYGON_MODE::Fill);
    ctx->setPolygonMode(OV_FACE_TYPE::Front, OV_POLYGON_MODE::Fill);
    ctx->setRenderingState(OV_RENDERER_STATE::Blending, on);
}

void replaceMaterials(ovObject* object, ovMaterial* material)
{
    // Drops whatever materials the object's shader held, so the object renders with this one
    // alone.
    ovShader* shader = object->getShader();
    shader->clearMaterialList();
    shader->addMaterial(material);
}

} // namespace

int FurSceneBuilder::fail()
{
    // Clearing renderWindow_ makes a later renderWindow or takeRenderWindow return null.
    Orvane::getInstance()->destroyRenderWindow(renderWindow_);
    renderWindow_ = nullptr;
    return 1;
}

ovRenderWindow* FurSceneBuilder::takeRenderWindow()
{
    // Hands the window to the caller and forgets it, so the builder no longer refers to it
    // afterwards.
    ovRenderWindow* window = renderWindow_;
    renderWindow_ = nullptr;
    return window;
}

int FurSceneBuilder::build(void* window, int sceneWidth, int sceneHeight, FurSceneServices services)
{
    // The render window inside the main window, and its renderer.
    width_ = sceneWidth;
    height_ = sceneHeight;
    ovTraceMgr::getInstance()->setTraceLevel(OV_TRACE_LEVEL::Info);

    Orvane* engine = Orvane::getInstance();
    // The sample count and the GL3 context choice come from the run settings. A null window ends
    // the build before there is anything for fail to destroy.
    renderWindow_ = engine->createRenderWindow(window, width_, height_, 32, 24, 8, settings_.msaa,
                                              settings_.gl3_context, OV_RENDERER_TYPE::OpenGL);
    if (!renderWindow_) {
        showError("Could not create a render window. Demo startup failed.");
        return 1;
    }
    engine->setCurrentRenderWindow(renderWindow_);
    // Asked for, but a driver setting can override it: a score paced by the
    // display must not pass unnoticed.
    checkVerticalSyncOff(ovCurrentContextSwapInterval(), stderr);
    // The renderer is the engine's global instance. It may be absent, and the capability check
    // below then reports it.
    ovRenderer* renderer = ovRenderer::m_pInstance;
    if (renderer)
        renderer->initRenderer();

    // OpenGL 2.0 at least; the sample count actually in effect is what the
    // overlay and the report show.
    ovHardwareCaps* caps = renderer ? renderer->getHardwareCaps() : nullptr;
    // Needs caps, a major version of 2 or more and a non-null gl() from the renderer; any one
    // missing ends the build through fail.
    if (!caps || caps->getOpenGLMajorVersion() < 2 || !renderer->gl()) {
        showError("This Benchmark requires an OpenGL 2.0 compliant graphics controller. Startup failed.\n\r"
                  "NVIDIA Geforce 6 and higher (with the latest Forceware drivers)\n\r"
                  "or ATI Radeon X1000 and higher (with the latest Catalyst drivers) are good choice!");
        return fail();
    }
    summary_.msaa_samples = renderer->getMsaaSamples();

    // The constants come first so that the texture array is sized to the layer count, every entry
    // null until createFurTextures fills it.
    constants_ = furConstants(settings_.xtreme_burning != 0);
    objects_.furTextures.assign(size_t(constants_.furTextureCount), nullptr);
    objects_.scene = ovSceneMgr::getInstance()->createScene("Main_Scene");
    objects_.scene->setBkgColor(0.0f, 0.0f, 0.0f, 1.0f);

    objects_.furShader = ovGPUShaderMgr::getInstance()->createGPUShader("EffectShader");
    if (!objects_.furShader) {
        // Frames cannot be drawn without it: end the run like a shader error.
        showError("Could not create the fur shader. Fur Benchmark startup failed.");
        return fail();
    }
    // One byte past the asset's size is passed, so the byte that follows the text goes in too.
    if (objects_.furShader->loadVertexShaderFromMemory(assets::furVertexShader.text(),
                                                       assets::furVertexShader.size + 1) != OV_SUCCESS) {
        showError("Vertex Shader Error: %s", objects_.furShader->getVertexShaderLog());
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "Vertex Shader Error: %s",
                                            objects_.furShader->getVertexShaderLog());
        return fail();
    }
    if (objects_.furShader->loadPixelShaderFromMemory(assets::furPixelShader.text(), assets::furPixelShader.size + 1) !=
        OV_SUCCESS) {
        showError("Pixel Shader Error: %s", objects_.furShader->getPixelShaderLog());
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Failure, "Pixel Shader Error: %s",
                                            objects_.furShader->getPixelShaderLog());
        return fail();
    }
    // The sampler uniforms name texture units: tigerMap reads unit 0 and furMap unit 1. The shader
    // is bound only for these uniform calls.
    objects_.furShader->bind();
    objects_.furShader->setUniform1f("UVScale", 1.0f);
    objects_.furShader->setUniform1i("tigerMap", 0);
    objects_.furShader->setUniform1i("furMap", 1);
    objects_.furShader->unbind();

    // Layer textures that fail stay null; only the colour texture is required.
    createFurTextures(constants_, objects_.furTextures);
    ovTexture* furColor = loadFurColorTexture();
    if (!furColor) {
        showError("Could not load fur color texture. Fur Benchmark startup failed.");
        return fail();
    }
    // Set up before the meshes, because buildMeshes asks the pass for its mesh shape.
    if (settings_.isStabilityTest() && settings_.add_post_processing)
        services.postProcessing.setUp(width_, height_); // the effect file may choose the cube

    // The same aspect feeds the projection and, when the geometry asks for it, the horizontal
    // stretch of the meshes.
    const float aspect = sceneAspect(width_, height_);
    objects_.camera = ovCameraMgr::getInstance()->createCameraPerspective("Main_Camera", 60.0f, aspect, 1.0f, 2000.0f);
    objects_.scene->addObject(objects_.camera);
    objects_.camera->setViewport(0, 0, width_, height_);
    objects_.camera->setProjPerspParams(60.0f, aspect, 1.0f, 4000.0f);
    // Eye 20 up and 140 out along z, looking at the origin where both meshes sit, with +Y up.
    const ovVector4 eye(0.0f, 20.0f, 140.0f, 1.0f), lookAt(0.0f, 0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f, 1.0f);
    objects_.camera->setViewParams(&eye, &lookAt, &up);
    objects_.camera->update(0.016f);
    objects_.camera->notifyEvent(OV_EVENT::ViewportChanged, on);
    objects_.camera->notifyEvent(OV_EVENT::ViewChanged, on);
    objects_.camera->notifyEvent(OV_EVENT::ProjChanged, on);
    objects_.camera->applyToRenderer();

    const struct {
        const char* name;
        float x, y, z;
    } lights[] = {{"FurLight01", 20.0f, 50.0f, 100.0f}, {"FurLight02", -20.0f, -50.0f, 100.0f}};
    const ovVector4 lightAmbient(0.3f, 0.3f, 0.3f, 1.0f), lightDiffuse(0.8f, 0.8f, 0.6f, 1.0f);
    for (const auto& l : lights) {
        ovLight* light = ovLightMgr::getInstance()->createLightPoint(l.name, 1.0f, 0.0f, 0.0f);
        objects_.scene->addObject(light);
        light->setAmbientColor(&lightAmbient);
        light->setDiffuseColor(&lightDiffuse);
        light->getTripod()->setPosition(l.x, l.y, l.z);
        light->notifyEvent(OV_EVENT::FrustumCull, off);
    }

    // A first reading above 0 switches on temperature tracking in a Stability Test.
    // The sensors of the card the machine description names: one identity
    // of the renderer's card for both.
    services.temperatures.load(caps->answers().gpu, summary_.gpu_vendor_id);
    // The first reading is passed out through services, so the caller has it after build returns.
    services.currentTemperature = services.temperatures.read();

    // Only a fur material that could not be created ends the build. A missing inner material
    // leaves innerMaterial null, and the build goes on.
    buildFurMaterial(furColor);
    if (!objects_.furMaterial) {
        showError("Could not create the fur material. Fur Benchmark startup failed.");
        return fail();
    }
    buildInnerMaterial(furColor);
    // Runs after both materials exist, because the meshes assign them by name.
    buildMeshes(aspect, services.postProcessing);

    buildBackground();
    buildLogo();
    // Only Benchmarking runs get a progress bar; drawProgressBar skips a null bar.
    if (settings_.isBenchmarking())
        buildProgressBar();
    // %.127s caps the copied name at 127 characters, and snprintf also stops at the buffer's end.
    std::snprintf(font_.faceName, sizeof font_.faceName, "%.127s", "Verdana");
    font_.height = 12;
    renderer->createFont(&font_);

    // Renderer-wide: no culling (the shells are seen from both sides); multisampling
    // switched off explicitly when none was asked for, even if the window got samples.
    renderer->disableState(OV_RENDERER_STATE::CullFace);
    if (settings_.msaa > 0)
        renderer->enableState(OV_RENDERER_STATE::Multisample);
    else
        renderer->disableState(OV_RENDERER_STATE::Multisample);

    // Set only when every step got through; release clears it.
    built_ = true;
    return 0;
}

void FurSceneBuilder::buildFurMaterial(ovTexture* furColor)
{
    // Named "fur_mat" so that buildMeshes can assign it to faces by name.
    objects_.furMaterial = ovMaterialMgr::getInstance()->createMaterial("fur_mat");
    if (!objects_.furMaterial)
        return;
    const ovVector4 ambient(0.4f, 0.3f, 0.2f, 1.0f), diffuse(0.9f, 0.8f, 0.8f, 1.0f);
    objects_.furMaterial->setAmbientColor(&ambient);
    objects_.furMaterial->setDiffuseColor(&diffuse);
    ovRendererCtx* ctx = objects_.furMaterial->getRendererCtx();
    // The shells are translucent: alpha test and source-alpha blending are on, and depth writes
    // are off so one shell does not hide the shells drawn after it behind it. Lighting and 2D
    // texturing are on.
    ctx->setRenderingState(OV_RENDERER_STATE::AlphaTest, on);
    ctx->setRenderingState(OV_RENDERER_STATE::DepthWrite, off);
    ctx->setRenderingState(OV_RENDERER_STATE::Lighting, on);
    ctx->setPolygonMode(OV_FACE_TYPE::FrontAndBack, OV_POLYGON_MODE::Fill);
    ctx->setPolygonMode(OV_FACE_TYPE::Front, OV_POLYGON_MODE::Fill);
    ctx->setRenderingState(OV_RENDERER_STATE::Blending, on);
    ctx->setBlendingFactors(OV_BLENDING_FACTOR::SrcAlpha, OV_BLENDING_FACTOR::OneMinusSrcAlpha);
    ctx->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
    // The colour texture takes the next free unit, and the fur shader is attached as the main
    // program.
    objects_.furMaterial->addTexture(furColor, ovMaterial::nextFreeUnit);
    objects_.furMaterial->setGpuShader(objects_.furShader, OV_GPU_SHADER_TYPE::Main);
}

void FurSceneBuilder::buildInnerMaterial(ovTexture* furColor)
{
    // Named "inner_fur_mat", the name buildMeshes assigns to the inner mesh.
    objects_.innerMaterial = ovMaterialMgr::getInstance()->createMaterial("inner_fur_mat");
    if (!objects_.innerMaterial)
        return;
    const ovVector4 ambient(0.4f, 0.4f, 0.4f, 1.0f), diffuse(0.8f, 0.8f, 0.8f, 1.0f),
        specular(0.1f, 0.1f, 0.1f, 1.0f);
    objects_.innerMaterial->setAmbientColor(&ambient);
    objects_.innerMaterial->setDiffuseColor(&diffuse);
    // The third colour and the scalar: a faint specular highlight.
    objects_.innerMaterial->setSpecularColor(&specular);
    objects_.innerMaterial->setShininess(1.0f);
    ovRendererCtx* ctx = objects_.innerMaterial->getRendererCtx();
    // The inner body is opaque: no alpha test, no blending and no GPU shader, but lit and textured
    // with the same colour texture.
    ctx->setRenderingState(OV_RENDERER_STATE::AlphaTest, off);
    ctx->setRenderingState(OV_RENDERER_STATE::Lighting, on);
    ctx->setPolygonMode(OV_FACE_TYPE::FrontAndBack, OV_POLYGON_MODE::Fill);
    ctx->setPolygonMode(OV_FACE_TYPE::Front, OV_POLYGON_MODE::Fill);
    ctx->setRenderingState(OV_RENDERER_STATE::Blending, off);
    ctx->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
    objects_.innerMaterial->addTexture(furColor, ovMaterial::nextFreeUnit);
}

void FurSceneBuilder::buildMeshes(float aspect, const PostProcessingPass& postProcessing)
{
    // One geometry description gives both shapes plus the stretch and spin choices; the pass's
    // mesh shape goes into it.
    const FurGeometry geometry =
        furGeometry(settings_.run_mode, settings_.xtreme_burning != 0, postProcessing.meshShape(), aspect);
    auto build = [&](ovMesh* mesh, const FurMeshShape& shape) {
        // A box uses all six shape values, a torus only a, b and s1.
        if (shape.box)
            mesh->buildBox(shape.a, shape.b, shape.c, shape.s1, shape.s2, shape.s3);
        else
            mesh->buildTorus(shape.a, shape.b, shape.s1);
        // Position and normal data is initialised before normals are computed and averaged; for
        // stretched geometry, x is then scaled by the aspect.
        mesh->initOriginalVertexData(OV_VERTEX_ATTRIB::Position | OV_VERTEX_ATTRIB::Normal);
        mesh->computeNormals();
        mesh->averageNormals(0.1f);
        if (geometry.stretch)
            mesh->scaleVertices(aspect, 1.0f, 1.0f);
    };
    auto finish = [&](ovMesh* mesh, const char* material) {
        // Every face from 0 to the last gets the one named material, then GPU buffers are switched
        // on for the mesh data.
        const int faces = mesh->getMeshData()->getNumFaces();
        mesh->clearAllMaterials();
        mesh->assignMaterialToFaces(material, 0, faces - 1);
        mesh->commitMaterials();
        mesh->getMeshData()->setOptionsState(OV_MESH_DATA_OPTION::GpuBuffers, on);
    };
    auto move = [&](ovMesh* mesh) {
        // Spinning meshes turn by 11, 7 and 3 on the three axes. Still ones are pitched 90 degrees
        // once in local space.
        if (geometry.spin) {
            mesh->notifyEvent(OV_EVENT::AutoSpin, on);
            mesh->setAutoSpinAngles(11.0f, 7.0f, 3.0f);
        } else {
            mesh->getTripod()->pitch(90.0f, OV_TRANSFORM_SPACE::Local);
        }
    };

    Orvane* engine = Orvane::getInstance();
    objects_.furMesh = engine->createMesh("FurMesh");
    objects_.scene->addObject(objects_.furMesh);
    build(objects_.furMesh, geometry.fur);
    objects_.furMesh->setRenderVertexAttribState(OV_VERTEX_ATTRIB::Color, off);
    objects_.furMesh->notifyEvent(OV_EVENT::SmoothShading, off);
    finish(objects_.furMesh, "fur_mat");
    objects_.furMesh->getTripod()->setPosition(0.0f, 0.0f, 0.0f);
    objects_.furMesh->getMeshData()->setVerticesColor(1.0f, 1.0f, 0.0f, 1.0f);
    objects_.furMesh->notifyEvent(OV_EVENT::FrustumCull, off);
    // Both meshes sit at the origin and share the move rule, so the shells and the inner body turn
    // together.
    move(objects_.furMesh);

    // The inner mesh differs from the fur mesh in smooth shading, in having the second texture
    // coordinate switched off and in keeping frustum culling on.
    objects_.innerMesh = engine->createMesh("FurMeshInner");
    objects_.scene->addObject(objects_.innerMesh);
    build(objects_.innerMesh, geometry.inner);
    objects_.innerMesh->setRenderVertexAttribState(OV_VERTEX_ATTRIB::Color, off);
    objects_.innerMesh->setRenderVertexAttribState(OV_VERTEX_ATTRIB::TexCoord1, off);
    objects_.innerMesh->notifyEvent(OV_EVENT::SmoothShading, on);
    finish(objects_.innerMesh, "inner_fur_mat");
    objects_.innerMesh->getTripod()->setPosition(0.0f, 0.0f, 0.0f);
    objects_.innerMesh->getMeshData()->setVerticesColor(1.0f, 0.0f, 0.0f, 1.0f);
    objects_.innerMesh->notifyEvent(OV_EVENT::FrustumCull, on);
    move(objects_.innerMesh);
}

void FurSceneBuilder::buildBackground()
{
    objects_.background = Orvane::getInstance()->createBkgImage("FurBkgImg");
    objects_.scene->addObject(objects_.background);
    objects_.background->setSize(float(width_), float(height_));
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial("bkg_img_mat");
    // Without the material, the background keeps its shader's materials and gets no texture. The
    // texture is added only when both were made.
    if (material)
        replaceMaterials(objects_.background, material);
    objects_.background->setVerticesColor(0.7f, 0.7f, 0.7f, 0.7f);
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D(
        "fur_bkg_texture", assets::backgroundPicture.data, assets::backgroundPicture.size);
    if (texture && material) {
        material->getRendererCtx()->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
        material->addTexture(texture, ovMaterial::nextFreeUnit);
    }
}

void FurSceneBuilder::buildLogo()
{
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D("tuftrunlogotex", assets::logoPicture.data,
                                                                      assets::logoPicture.size);
    if (!texture)
        return;
    objects_.logoHud = Orvane::getInstance()->createHud(nullptr);
    objects_.scene->addObject(objects_.logoHud);
    objects_.logoHud->notifyEvent(OV_EVENT::FrustumCull, off);
    objects_.logoHud->setSize(128.0f, 128.0f);
    // Placed relative to the centre: with width 1280 and height 720 the logo sits at x -570, y
    // -270.
    objects_.logoHud->getTripod()->setPosition(float(70 - width_ / 2), float(90 - height_ / 2), 0.0f);
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial(nullptr);
    if (material) {
        makeMaterialOverlay(material);
        // Additive blending, One and One, so the logo's black pixels leave the scene unchanged.
        material->getRendererCtx()->setBlendingFactors(OV_BLENDING_FACTOR::One, OV_BLENDING_FACTOR::One);
        material->getRendererCtx()->setRenderingState(OV_RENDERER_STATE::Texture2D, on);
        material->addTexture(texture, ovMaterial::nextFreeUnit);
        replaceMaterials(objects_.logoHud, material);
    }
}

void FurSceneBuilder::buildProgressBar()
{
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial("progressbar_mat");
    if (material) {
        makeMaterialOverlay(material);
        // Both quads share this one material, which blends by the constant alpha.
        material->getRendererCtx()->setBlendingFactors(OV_BLENDING_FACTOR::ConstantAlpha,
                                                       OV_BLENDING_FACTOR::OneMinusConstantAlpha);
    }
    Orvane* engine = Orvane::getInstance();
    objects_.progressBarBackground = engine->createHud("ProgressBarBkg_Hud");
    objects_.scene->addObject(objects_.progressBarBackground);
    if (material)
        replaceMaterials(objects_.progressBarBackground, material);
    objects_.progressBarBackground->setSize(float(width_), 20.0f);
    objects_.progressBarBackground->notifyEvent(OV_EVENT::FrustumCull, off);
    // y = height/2 - 110, which is 250 for height 720, at z -0.1 while the bar sits at z 0.
    objects_.progressBarBackground->getTripod()->setPosition(0.0f, float(height_ / 2 - 110), -0.1f);
    objects_.progressBarBackground->setVerticesColor(0.3f, 0.2f, 0.0f, 1.0f);

    objects_.progressBar = engine->createHud("ProgressBar_Hud");
    objects_.scene->addObject(objects_.progressBar);
    if (material)
        replaceMaterials(objects_.progressBar, material);
    // The bar starts 1 pixel wide at x = 1 - width/2, and drawProgressBar stretches it right each
    // frame.
    objects_.progressBar->setSize(1.0f, 14.0f);
    objects_.progressBar->notifyEvent(OV_EVENT::FrustumCull, off);
    objects_.progressBar->getTripod()->setPosition(float(1 - width_ / 2), float(height_ / 2 - 110), 0.0f);
    objects_.progressBar->setVerticesColor(0.25f, 0.0f, 0.0f, 1.0f);
}


void FurSceneBuilder::release()
{
    // Cleared first, so built() is false while the teardown runs.
    built_ = false;
    // The font is released only while a renderer instance still exists.
    if (ovRenderer* renderer = ovRenderer::m_pInstance)
        renderer->releaseFont(&font_);
    ovSceneMgr::getInstance()->destroyScene(objects_.scene);
    // furShader, both materials and furTextures keep their handles; only the scene's objects are
    // cleared.
    objects_.scene = nullptr;
    // The objects went with the scene.
    objects_.background = nullptr;
    objects_.camera = nullptr;
    objects_.progressBar = objects_.progressBarBackground = objects_.logoHud = nullptr;
    objects_.furMesh = objects_.innerMesh = nullptr;
}

