/*
 * Runs the engine's shader, texture and overlay code against a live OpenGL context from
 * GlTestContext, and reads the results back through raw GL calls and the context's pixel reader.
 * Each test builds its own context and stops at REQUIRE_GL when none is ready. Tests that need
 * injected faults set a fault string through ovTestHooks, skip when the hooks are not built in,
 * and clear the string afterwards so later tests do not inherit it. Shaders are created by name
 * through the shader manager, loaded stage by stage, and judged by their logs, link state, uniform
 * locations and handles. Overlay tests render into the framebuffer and then check single pixels or
 * compare whole images.
 */
#include "bench/assets/embedded_assets.h"
#include "engine/orvane.h"
#include "engine/ov_test_hooks.h"
#include "tests/engine/gl_test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Orvane_nsp;

// ASSERT ends the test at once when no context is ready, so no GL call runs without a current
// context; it only works inside a test body, since it returns from the enclosing function.
#define REQUIRE_GL(context)                                                                                  \
    ASSERT_TRUE((context).ready()) << "no OpenGL context on a private Xvfb"

TEST(EngineShader, CompileErrorsComeBackReadable)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovGpuShader* shader = ovGPUShaderMgr::getInstance()->createGPUShader("Broken");
    const char* text = "#version 110\nvoid main() { gl_Position = undefinedThing; }\n";
    // The length counts the terminating null (strlen plus one), as every load in these tests does;
    // a failed compile must return something other than OV_SUCCESS and keep the compiler's
    // message, which names the undefined identifier.
    EXPECT_NE(shader->loadVertexShaderFromMemory(text, int(std::strlen(text)) + 1), OV_SUCCESS);
    EXPECT_NE(std::string(shader->getVertexShaderLog()).find("undefinedThing"), std::string::npos)
        << shader->getVertexShaderLog();

    // The test hook breaks a shader that is otherwise fine.
    if (!ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks";
    // The fault string names a stage and a shader name, so only the pixel stage of the shader
    // called Hooked breaks, and the vertex stage below still compiles.
    ovTestHooks::setFaults("pixel-shader:Hooked");
    ovGpuShader* hooked = ovGPUShaderMgr::getInstance()->createGPUShader("Hooked");
    EXPECT_EQ(hooked->loadVertexShaderFromMemory(assets::furVertexShader.text(), assets::furVertexShader.size + 1),
              OV_SUCCESS);
    EXPECT_NE(hooked->loadPixelShaderFromMemory(assets::furPixelShader.text(), assets::furPixelShader.size + 1),
              OV_SUCCESS);
    // The injected failure is reported through the same pixel log that a real compile error fills.
    EXPECT_NE(std::string(hooked->getPixelShaderLog()).find("injected test fault"), std::string::npos);
    // Clearing the faults keeps them away from shaders made by later tests; a failed EXPECT above
    // does not return early, so this line is always reached once the skip is passed.
    ovTestHooks::setFaults("");
}

// Each stage reports only its own failure: a stage that did not compile is
// not linked, so the other stage's log never carries a link error about it.
// A program whose stage failed links once that stage is loaded again and
// compiles (the failed one is gone, the kept one is not attached twice).
TEST(EngineShader, OnlyTheStageThatFailedReportsAndAFixedStageLinks)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    const std::string vertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
    const std::string pixel = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    // Each broken text differs from its good one only by the missing semicolon, so its compile
    // fails on that syntax error alone.
    const std::string brokenVertex = "#version 110\nvoid main() { gl_Position = ftransform() }\n";
    const std::string brokenPixel = "#version 110\nvoid main() { gl_FragColor = vec4(1.0) }\n";
    // The length is size plus one, so the terminating null is counted.
    const auto load = [](ovGpuShader* shader, const std::string& text, bool vertexStage) {
        const int length = int(text.size()) + 1;
        return vertexStage ? shader->loadVertexShaderFromMemory(text.c_str(), length)
                           : shader->loadPixelShaderFromMemory(text.c_str(), length);
    };
    // The references bind to the four strings above, which outlive the loop.
    const struct {
        const char* name;
        const std::string &vertexText, &pixelText;
        bool vertexFails, pixelFails;
    } cases[] = {
        {"broken vertex", brokenVertex, pixel, true, false},
        {"broken pixel", vertex, brokenPixel, false, true},
        {"both broken", brokenVertex, brokenPixel, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ovGpuShader* shader = ovGPUShaderMgr::getInstance()->createGPUShader(c.name);
        // Each load result is compared with its case's failure flag; in the both-broken case both
        // loads must fail.
        EXPECT_EQ(load(shader, c.vertexText, true) != OV_SUCCESS, c.vertexFails);
        EXPECT_EQ(load(shader, c.pixelText, false) != OV_SUCCESS, c.pixelFails);
        // A log must be empty exactly when its stage compiled.
        EXPECT_EQ(std::string(shader->getVertexShaderLog()).empty(), !c.vertexFails) << shader->getVertexShaderLog();
        EXPECT_EQ(std::string(shader->getPixelShaderLog()).empty(), !c.pixelFails) << shader->getPixelShaderLog();
        // In every case at least one stage failed, so no program may be linked yet.
        EXPECT_FALSE(shader->isLinked());

        // Mended, stage by stage in the usual order.
        EXPECT_EQ(load(shader, vertex, true), OV_SUCCESS);
        // Printing the pixel log on failure shows why the mended program did not compile or link.
        EXPECT_EQ(load(shader, pixel, false), OV_SUCCESS) << shader->getPixelShaderLog();
        EXPECT_TRUE(shader->isLinked());
        GLint attached = 0;
        // Binding makes the program current, so its name can be read from GL_CURRENT_PROGRAM just
        // below.
        shader->bind();
        GLint program = 0;
        gl.gl()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl.gl()->glGetProgramiv(GLuint(program), GL_ATTACHED_SHADERS, &attached);
        // Two attached shaders means the failed stage was detached and the kept one was not added
        // again; a stale attachment in the broken-vertex case would make three.
        EXPECT_EQ(attached, 2);
        shader->unbind();
        // The check comes after unbind, so an error from binding, the queries or unbinding all
        // show up here.
        EXPECT_EQ(gl.gl()->glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST(EngineShader, FurShadersLinkAndTheirUniformsAreKnownByName)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovGpuShader* shader = ovGPUShaderMgr::getInstance()->createGPUShader("EffectShader");
    ASSERT_EQ(shader->loadVertexShaderFromMemory(assets::furVertexShader.text(), assets::furVertexShader.size + 1),
              OV_SUCCESS)
        << shader->getVertexShaderLog();
    ASSERT_EQ(shader->loadPixelShaderFromMemory(assets::furPixelShader.text(), assets::furPixelShader.size + 1),
              OV_SUCCESS)
        << shader->getPixelShaderLog();
    // Every name must resolve to a location of zero or more; a uniform that the linker dropped as
    // unused would give -1.
    for (const char* name : {"mv", "FurLength", "UVScale", "Layer", "tigerMap", "furMap"})
        EXPECT_GE(shader->uniformLocation(name), 0) << name;
    // -1 is the value OpenGL itself returns for a name the program lacks.
    EXPECT_EQ(shader->uniformLocation("noSuchUniform"), -1);

    shader->bind();
    shader->setUniform1f("Layer", 0.5f);
    shader->setUniform1f("noSuchUniform", 1.0f); // ignored, no OpenGL error
    shader->setUniform1i("furMap", 1);
    GLfloat layer = 0.0f;
    GLint program = 0;
    gl.gl()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The value is read back from the program, so the test sees what reached OpenGL; exact float
    // equality holds because 0.5 and 0.25 are representable exactly.
    gl.gl()->glGetUniformfv(GLuint(program), shader->uniformLocation("Layer"), &layer);
    EXPECT_EQ(layer, 0.5f);

    // A handle sets the same uniform without a name; an unknown name's handle
    // sets nothing and raises no OpenGL error.
    const ovGpuShader::Handle layerHandle = shader->uniformHandle("Layer");
    // A handle is used only when its name resolved to a location.
    EXPECT_TRUE(layerHandle.isUsed());
    EXPECT_FALSE(shader->uniformHandle("noSuchUniform").isUsed());
    shader->setUniform1f(layerHandle, 0.25f);
    shader->setUniform1f(shader->uniformHandle("noSuchUniform"), 1.0f);
    gl.gl()->glGetUniformfv(GLuint(program), shader->uniformLocation("Layer"), &layer);
    EXPECT_EQ(layer, 0.25f);
    // This check covers both calls for the unknown uniform, by name and by handle; neither may
    // leave an error behind.
    EXPECT_EQ(gl.gl()->glGetError(), GLenum(GL_NO_ERROR));
    shader->unbind();

    // Linking again tells the handles' holders to resolve them anew.
    const unsigned generation = shader->linkGeneration();
    // Reloading only the pixel stage relinks the program, and the generation must change even
    // though the source is identical.
    ASSERT_EQ(shader->loadPixelShaderFromMemory(assets::furPixelShader.text(), assets::furPixelShader.size + 1),
              OV_SUCCESS);
    EXPECT_NE(shader->linkGeneration(), generation);
}

TEST(EngineTexture, WrittenPixelsAreHandedOverAtBindAndTheBufferLetGo)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovTexture* texture = ovTextureMgr::getInstance()->createTexture2D(16, 8);
    ASSERT_NE(texture, nullptr);
    // The whole-image comparison below only holds if the data is four bytes per pixel: 16 by 8 by
    // 4 gives 512 bytes.
    texture->changePixelFormat(OV_PIXEL_FORMAT::RGBA);
    ovTextureData* data = texture->getTexData();
    data->fillWithColor(0.3f, 0.3f, 0.3f, 0.0f);
    std::vector<uint8_t> expected(data->getData(), data->getData() + data->getSize());
    EXPECT_EQ(expected[0], 77); // 0.3 rounds to 77
    // Every seventh byte gets its index truncated to a byte, written to both the copy and the
    // texture's buffer, so any reordering during upload shows up as a mismatch.
    for (size_t i = 0; i < expected.size(); i += 7)
        expected[i] = data->getData()[i] = uint8_t(i);
    // KeepCopy off lets the buffer go after upload; Dirty marks it as waiting for upload at the
    // next bind.
    data->setState(OV_TEX_DATA_STATE::KeepCopy, OV_FALSE);
    data->setState(OV_TEX_DATA_STATE::Dirty, OV_TRUE);
    texture->bind(OV_RENDER_PASS_TYPE::Main);
    // A null pointer after bind shows that the CPU copy was freed once uploaded.
    EXPECT_EQ(data->getData(), nullptr);
    EXPECT_FALSE(data->getState(OV_TEX_DATA_STATE::Dirty));

    std::vector<uint8_t> uploaded(expected.size());
    // Rows are read back tightly packed, matching the layout of expected.
    gl.gl()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The read uses whatever texture the bind above left on GL_TEXTURE_2D of the active unit.
    gl.gl()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_TRUE(uploaded == expected);
    GLint wrap = 0;
    gl.gl()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST(EngineTexture, PicturesFromMemoryAndTheirFailures)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovTextureMgr* textures = ovTextureMgr::getInstance();
    ovTexture* logo = textures->createTexture2D("logo", assets::logoPicture.data, assets::logoPicture.size);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getWidth(), 128);
    EXPECT_EQ(logo->getHeight(), 128);
    ovTexture* color = textures->createTexture2D("color", assets::furColorPicture.data, assets::furColorPicture.size);
    ASSERT_NE(color, nullptr); // progressive JPEG
    EXPECT_EQ(color->getWidth(), 512);

    // Only the first seven bytes are set and the rest are zero; the loader must return null
    // instead of a texture.
    const unsigned char garbage[64] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    EXPECT_EQ(textures->createTexture2D("garbage", garbage, int(sizeof garbage)), nullptr);
    // A valid pointer with zero length also fails.
    EXPECT_EQ(textures->createTexture2D("empty", assets::logoPicture.data, 0), nullptr);
    EXPECT_EQ(textures->createTexture2D("/no/such/picture.png"), nullptr);
    // A zero width and a width above ovTextureMgr::maxSize are both refused.
    EXPECT_EQ(textures->createTexture2D(0, 5), nullptr);
    EXPECT_EQ(textures->createTexture2D(ovTextureMgr::maxSize + 1, 5), nullptr);
    if (!ovTestHooks::available)
        GTEST_SKIP() << "built without the engine's test hooks";
    // The fault names the texture, so only the one called hooked fails, even though its picture
    // data is valid.
    ovTestHooks::setFaults("texture:hooked");
    EXPECT_EQ(textures->createTexture2D("hooked", assets::logoPicture.data, assets::logoPicture.size), nullptr);
    ovTestHooks::setFaults("");
}

TEST(EngineOverlay, QuadsArePlacedInPixelsFromTheCentreWithYUp)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovRenderer* renderer = gl.renderer();
    renderer->setClearColor(0, 0, 0, 1);
    renderer->beginFrame(OV_FRAME_TYPE::Window);
    renderer->clearBuffers();

    ovQuad* quad = Orvane::getInstance()->createHud("probe");
    ovMaterial* material = ovMaterialMgr::getInstance()->createMaterial("probe_mat");
    quad->getShader()->addMaterial(material);
    quad->setSize(8.0f, 4.0f);
    quad->getTripod()->setPosition(-20.0f, 20.0f, 0.0f); // left of and above the centre
    quad->setVerticesColor(1.0f, 0.0f, 0.0f, 1.0f);
    // Vertex positions are relative to the quad's centre, half the size each way with y up: 8 by 4
    // gives plus or minus 4 in x and plus or minus 2 in y.
    EXPECT_FLOAT_EQ(quad->getVertexPosition(1).x, 4.0f);  // top right
    EXPECT_FLOAT_EQ(quad->getVertexPosition(1).y, 2.0f);
    EXPECT_FLOAT_EQ(quad->getVertexPosition(2).x, -4.0f); // bottom left
    EXPECT_FLOAT_EQ(quad->getVertexPosition(2).y, -2.0f);
    quad->render(0.0f);

    // Centre (32, 32) from the top-left; the quad spans x 8..16, y 10..14.
    EXPECT_EQ(gl.pixel(12, 12)[0], 255);
    // Traced: position x -20 puts the quad's centre at screen x 12, and plus or minus 4 gives
    // 8..16; y +20 up gives 32 - 20 = 12 from the top, and plus or minus 2 gives 10..14, so (12,
    // 12) is red with no green.
    EXPECT_EQ(gl.pixel(12, 12)[1], 0);
    EXPECT_EQ(gl.pixel(12, 51)[0], 0); // mirrored in y: nothing there
    EXPECT_EQ(gl.pixel(32, 32)[0], 0);

    // Moving the right-hand corners (vertices 1 and 3) widens it to the right.
    for (int index : {3, 1}) {
        // Adding 10 to x on both right-hand corners moves the right edge from 4 to 14, which is
        // screen x 32 - 20 + 14 = 26, so x 24 is inside and 28 is not.
        const ovVector4 p = quad->getVertexPosition(index);
        quad->setVertexPosition(index, p.x + 10.0f, p.y, p.z);
    }
    // No clear before this render; x 28 is still black because no earlier draw reached it.
    quad->render(0.0f);
    EXPECT_EQ(gl.pixel(24, 12)[0], 255);
    EXPECT_EQ(gl.pixel(28, 12)[0], 0);
    // Stretching moves the same corners: 6 more pixels, the left edge kept.
    quad->stretchRight(6.0f);
    // Traced: the right edge becomes 14 + 6 = 20, which is screen x 32; corner 0 keeps -4, which
    // is screen x 8, so pixel 7 stays black and pixel 8 is red.
    EXPECT_FLOAT_EQ(quad->getVertexPosition(3).x, 20.0f);
    EXPECT_FLOAT_EQ(quad->getVertexPosition(0).x, -4.0f);
    // Clearing first means black at x 7 proves the left edge stayed where it was, not that an old
    // frame shows through.
    renderer->clearBuffers();
    quad->render(0.0f);
    EXPECT_EQ(gl.pixel(28, 12)[0], 255);
    EXPECT_EQ(gl.pixel(7, 12)[0], 0);
    EXPECT_EQ(gl.pixel(8, 12)[0], 255);
}

TEST(EngineOverlay, TextIsDrawnFromTheTopLeftWithTheDegreeSign)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    // Byte 0xB0 maps to the degree sign and 0x80 to the euro sign; 0x81 has no character in that
    // code page and gives 0.
    EXPECT_EQ(ovWindows1252ToUnicode(0xB0), u'\u00B0');
    EXPECT_EQ(ovWindows1252ToUnicode(0x80), u'\u20AC');
    EXPECT_EQ(ovWindows1252ToUnicode(0x81), 0);

    ovFont font;
    // snprintf keeps the copy inside the fixed faceName array.
    std::snprintf(font.faceName, sizeof font.faceName, "Verdana");
    font.height = 12;
    ovRenderer* renderer = gl.renderer();
    // createFont builds the atlas that atlas() returns, and releaseFont at the end must set it
    // back to null.
    renderer->createFont(&font);
    ASSERT_NE(font.atlas(), nullptr);
    EXPECT_TRUE(font.atlas()->hasInk(0xB0)) << "degree sign";
    EXPECT_TRUE(font.atlas()->hasInk('A'));
    // A space has no ink, so it can never count as drawn.
    EXPECT_FALSE(font.atlas()->hasInk(' '));
    EXPECT_LE(font.atlas()->lineHeight(), 18); // a 12-pixel face

    renderer->setClearColor(0, 0, 0, 1);
    renderer->beginFrame(OV_FRAME_TYPE::Window);
    renderer->clearBuffers();
    renderer->beginText(OV_RENDER_PASS_TYPE::Main);
    // The text is formatted printf-style into the bytes '4', '5', 0xB0, which getText returns
    // unchanged after drawing.
    font.setText("%d\xB0", 45);
    font.x = 4;
    // y counts down from the top-left, so the line should occupy rows 40 up to 40 plus the line
    // height.
    font.y = 40;
    font.red = 1.0f;
    font.green = 1.0f;
    // Full red and green with no blue is yellow, so inked pixels must have equal red and green
    // channels.
    font.blue = 0.0f;
    font.style = 0;
    renderer->drawText(&font);
    renderer->endText(OV_RENDER_PASS_TYPE::Main);
    EXPECT_STREQ(font.getText(), "45\xB0");

    int yellow = 0, elsewhere = 0;
    for (int y = 0; y < GlTestContext::size; ++y)
        for (int x = 0; x < GlTestContext::size; ++x) {
            const auto p = gl.pixel(x, y);
            // A red channel above 60 counts as ink; this leaves room for faint antialiased edges
            // against the black clear.
            const bool inked = p[0] > 60;
            // Ink inside the text's band, right of x 4, must be yellow; any ink elsewhere is
            // stray.
            if (inked && y >= 40 && y < 40 + font.atlas()->lineHeight() && x >= 4) {
                ++yellow;
                EXPECT_EQ(p[0], p[1]);
                EXPECT_EQ(p[2], 0);
            } else if (inked) {
                ++elsewhere;
            }
        }
    EXPECT_GT(yellow, 20);
    // No stray ink shows the text was neither mirrored nor offset from its top-left.
    EXPECT_EQ(elsewhere, 0);
    renderer->releaseFont(&font);
    EXPECT_EQ(font.atlas(), nullptr);
}

TEST(EngineOverlay, ALineWhoseTextChangedLooksAsIfLaidOutAfresh)
{
    // A changed line keeps the glyphs before its first change: what it draws
    // must not differ from the same text laid out from nothing.
    GlTestContext gl;
    REQUIRE_GL(gl);
    ovRenderer* renderer = gl.renderer();
    ovFont font;
    std::snprintf(font.faceName, sizeof font.faceName, "Verdana");
    font.height = 12;
    font.x = 2;
    font.y = 4;
    font.red = font.green = font.blue = 1.0f;
    // Each call draws one frame onto a cleared black buffer and returns every pixel, so two calls
    // can be compared whole.
    auto draw = [&](const char* text) {
        renderer->setClearColor(0, 0, 0, 1);
        renderer->beginFrame(OV_FRAME_TYPE::Window);
        renderer->clearBuffers();
        renderer->beginText(OV_RENDER_PASS_TYPE::Main);
        font.setPlainText(text);
        renderer->drawText(&font);
        renderer->endText(OV_RENDER_PASS_TYPE::Main);
        std::vector<std::array<uint8_t, 4>> pixels;
        for (int y = 0; y < GlTestContext::size; ++y)
            for (int x = 0; x < GlTestContext::size; ++x)
                pixels.push_back(gl.pixel(x, y));
        return pixels;
    };
    const struct {
        const char *before, *after;
    } cases[] = {
        {"FPS: 18", "FPS: 19"},          // the last character
        {"8 s", "9 s"},                  // the first one: nothing kept
        {"ab", "ab1234"},                // longer
        {"ab1234", "ab"},                // shorter: the old tail must go
        {"T\n12", "T\n13"},              // the kept part crosses a line break
        {"W\x01W\x02", "W\x01Wi"},       // a character without a glyph in the kept part
        {"iiii", "iiWW"},                // narrow glyphs kept, wide ones after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        renderer->createFont(&font); // nothing laid out yet
        draw(c.before);
        const auto changed = draw(c.after);
        renderer->releaseFont(&font);
        // A released and recreated font has nothing laid out, so this gives the reference image
        // for the new text.
        renderer->createFont(&font);
        const auto fresh = draw(c.after);
        renderer->releaseFont(&font);
        // Whole-image equality catches both a leftover tail from the longer old text and a glyph
        // shifted after the kept ones.
        EXPECT_TRUE(changed == fresh);
        // Without this, two blank images would compare equal and pass.
        EXPECT_TRUE(std::any_of(fresh.begin(), fresh.end(), [](const auto& p) { return p[0] > 60; }));
    }
}
