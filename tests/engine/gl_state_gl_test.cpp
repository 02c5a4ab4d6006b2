// The renderer's state tracker and its begin/end pairs, against a real
// context: a state already set makes no call, what foreign code set is taken
// into account after invalidate(), and every pair leaves the state exactly as
// it found it, whether the tracker knew that state or had to ask for it.
#include "engine/orvane.h"
#include "tests/engine/gl_test_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Orvane_nsp;

// Same guard as the other GL test files; ASSERT stops the test before any GL call runs without a
// context.
#define REQUIRE_GL(context) ASSERT_TRUE((context).ready()) << "no OpenGL context on a private Xvfb"

namespace {

using Cap = ovGlState::Cap;

// Everything a pair may touch, read back from OpenGL itself.
struct GlSnapshot {
    // The values are kept in a fixed order: enable flags, per-unit texturing and binding, active
    // unit, depth mask, integer queries, polygon modes, viewport; two snapshots compare equal only
    // when every entry matches position by position.
    std::vector<int> ints;
    // Line width, the current colour's four values, then 16 values each for the projection and
    // model-view matrices.
    std::vector<float> floats;

    static GlSnapshot read(QOpenGLFunctions_2_0* gl)
    {
        GlSnapshot s;
        // The active unit is saved first because the per-unit reads below switch units; it is
        // restored and recorded afterwards.
        const GLint active = [&] { GLint v = 0; gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &v); return v; }();
        for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_LIGHTING, GL_ALPHA_TEST, GL_LINE_STIPPLE,
                           GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
            s.ints.push_back(gl->glIsEnabled(cap));
        // Texturing and the 2D binding are per unit, so units 0 and 1 are each selected in turn.
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            gl->glActiveTexture(unit);
            s.ints.push_back(gl->glIsEnabled(GL_TEXTURE_2D));
            GLint bound = 0;
            gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            s.ints.push_back(bound);
        }
        // Restoring keeps the snapshot itself from changing the state that a pair or a later
        // snapshot sees.
        gl->glActiveTexture(GLenum(active));
        s.ints.push_back(active);
        // The GLboolean is widened into the int list, so true and false compare as 1 and 0.
        GLboolean depthMask = GL_FALSE;
        gl->glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        s.ints.push_back(depthMask);
        for (GLenum name : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_CURRENT_PROGRAM, GL_SHADE_MODEL, GL_MATRIX_MODE,
                            GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_LINE_STIPPLE_PATTERN}) {
            GLint v = 0;
            gl->glGetIntegerv(name, &v);
            s.ints.push_back(v);
        }
        GLint pair[4] = {};
        // Polygon mode fills two values, front and back; the same four-slot buffer is then filled
        // completely by the viewport.
        gl->glGetIntegerv(GL_POLYGON_MODE, pair);
        s.ints.insert(s.ints.end(), pair, pair + 2);
        gl->glGetIntegerv(GL_VIEWPORT, pair);
        s.ints.insert(s.ints.end(), pair, pair + 4);
        GLfloat f[16] = {};
        gl->glGetFloatv(GL_LINE_WIDTH, f);
        s.floats.push_back(f[0]);
        gl->glGetFloatv(GL_CURRENT_COLOR, f);
        s.floats.insert(s.floats.end(), f, f + 4);
        for (GLenum matrix : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
            gl->glGetFloatv(matrix, f);
            s.floats.insert(s.floats.end(), f, f + 16);
        }
        return s;
    }
    // The defaulted comparison needs C++20 and compares both vectors element by element.
    bool operator==(const GlSnapshot&) const = default;
};

// Sizes from sizeof include the null; the load results are not checked here, and callers check
// instead that binding gives a nonzero program.
ovGpuShader* plainShader()
{
    ovGpuShader* shader = ovGPUShaderMgr::getInstance()->createGPUShader("Plain");
    const char vertex[] = "void main() { gl_Position = ftransform(); }";
    const char pixel[] = "void main() { gl_FragColor = vec4(1.0); }";
    shader->loadVertexShaderFromMemory(vertex, int(sizeof vertex));
    shader->loadPixelShaderFromMemory(pixel, int(sizeof pixel));
    return shader;
}

} // namespace

TEST(EngineGlState, ASetStateMakesNoCallUntilInvalidated)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    QOpenGLFunctions_2_0* f = gl.gl();
    ovGlState& state = gl.renderer()->glState();
    GLuint textures[2] = {};
    // Two names, so the foreign bind in the texture case can swap one for the other.
    f->glGenTextures(2, textures);
    ovGpuShader* shader = plainShader();
    shader->bind();
    GLint program = 0;
    f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The program case compares against this name, so it must be a real program.
    ASSERT_NE(program, 0);

    // Each case: set through the tracker, undo behind its back, set the same
    // again (skipped: the undo stays), then invalidate and set (made).
    const struct {
        const char* what;
        std::function<void()> set, undoBehind;
        std::function<bool()> isSet;
    } cases[] = {
        {"blending", [&] { state.setEnabled(Cap::Blend, true); }, [&] { f->glDisable(GL_BLEND); },
         [&] { return f->glIsEnabled(GL_BLEND) == GL_TRUE; }},
        {"light 3", [&] { state.setEnabled(Cap(int(Cap::Light0) + 3), true); }, [&] { f->glDisable(GL_LIGHT3); },
         [&] { return f->glIsEnabled(GL_LIGHT3) == GL_TRUE; }},
        {"texture on unit 1", [&] { state.bindTexture(1, textures[1]); },
         [&] { f->glActiveTexture(GL_TEXTURE1), f->glBindTexture(GL_TEXTURE_2D, textures[0]); },
         [&] {
             GLint bound = 0;
             // The binding is per unit, so unit 1 is selected before the query.
             f->glActiveTexture(GL_TEXTURE1);
             f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
             return bound == GLint(textures[1]);
         }},
        {"program", [&] { state.useProgram(GLuint(program)); }, [&] { f->glUseProgram(0); },
         [&] { GLint p = 0; f->glGetIntegerv(GL_CURRENT_PROGRAM, &p); return p == program; }},
        {"blend function", [&] { state.setBlendFunc(GL_ONE, GL_ONE); },
         [&] { f->glBlendFunc(GL_ZERO, GL_ONE); },
         [&] { GLint s = 0; f->glGetIntegerv(GL_BLEND_SRC_RGB, &s); return s == GL_ONE; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_TRUE(c.isSet());
        c.undoBehind();
        // The tracker still records the state as set, so this call must not reach OpenGL and the
        // undo stays.
        c.set();
        EXPECT_FALSE(c.isSet()) << "the tracker called OpenGL for a state it had set already";
        // invalidate drops the tracker's record, so the next set is issued even though its value
        // is unchanged.
        state.invalidate();
        c.set();
        EXPECT_TRUE(c.isSet());
    }

    // A deleted texture's name may come back for the next one: once the
    // tracker forgets it, binding the new one is not skipped.
    state.bindTexture(0, textures[0]);
    f->glDeleteTextures(1, &textures[0]);
    state.forgetTexture(textures[0]);
    f->glActiveTexture(GL_TEXTURE0);
    GLint bound = -1;
    f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // OpenGL resets a unit's binding to 0 when its bound texture is deleted.
    EXPECT_EQ(bound, 0);
    GLuint again = 0;
    f->glGenTextures(1, &again);
    state.bindTexture(0, again);
    f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, GLint(again));

    shader->unbind();
    ovGPUShaderMgr::getInstance()->destroyGPUShader(shader);
}

TEST(EngineGlState, EveryPairLeavesTheStateItFound)
{
    GlTestContext gl;
    REQUIRE_GL(gl);
    QOpenGLFunctions_2_0* f = gl.gl();
    ovRenderer* renderer = gl.renderer();
    ovGlState& state = renderer->glState();
    ovFont font;
    std::strcpy(font.faceName, "Verdana");
    font.height = 12;
    renderer->createFont(&font);
    ASSERT_NE(font.atlas(), nullptr);
    font.setPlainText("Fur 42");
    font.style = 1; // with its shadow
    ovGpuShader* shader = plainShader();
    shader->bind();
    GLint program = 0;
    f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // It is unbound at once; only the program's name is kept for setting up state.
    shader->unbind();
    ASSERT_NE(program, 0);
    GLuint textures[2] = {}, buffer = 0;
    f->glGenTextures(2, textures);
    f->glGenBuffers(1, &buffer);
    // The projection and model-view values match no default, so a pair that fails to restore them
    // changes the snapshot.
    ovMatrix4 projection = ovMatrix4::ortho(-3.0f, 5.0f, -7.0f, 9.0f, -1.0f, 2.0f);
    ovMatrix4 modelView;
    // One off-diagonal entry is set, so the model-view differs from the identity.
    modelView.at(0, 3) = 4.0f;

    // A state no pair sets itself, through the tracker (known) or behind
    // its back after invalidate() (to be asked for).
    auto distinctiveState = [&](bool throughTracker) {
        if (throughTracker) {
            state.setEnabled(Cap::DepthTest, false);
            state.setEnabled(Cap::Blend, true);
            state.setEnabled(Cap::CullFace, true);
            state.setEnabled(Cap::Lighting, true);
            state.setEnabled(Cap::AlphaTest, true);
            state.setEnabled(Cap::LineStipple, true);
            state.setEnabled(Cap::VertexArray, true);
            state.setEnabled(Cap::ColorArray, true);
            state.setTexturing(0, false);
            state.setTexturing(1, true);
            state.bindTexture(0, textures[0]);
            state.bindTexture(1, textures[1]);
            state.setDepthMask(false);
            state.setBlendFunc(GL_ONE, GL_ONE);
            state.useProgram(GLuint(program));
            state.setShadeModel(GL_FLAT);
            state.setPolygonMode(GL_LINE, GL_FILL);
            state.setViewport(1, 2, 30, 40);
            state.setLineWidth(3.0f);
            state.setLineStipple(2, 0x0F0F);
            state.setColor(0.25f, 0.5f, 0.75f, 1.0f);
            state.bindArrayBuffer(buffer);
            state.loadMatrix(GL_PROJECTION, projection);
            state.loadMatrix(GL_MODELVIEW, modelView);
            state.setMatrixMode(GL_PROJECTION);
            // Matrix mode and active unit are set last because the loads and binds above may
            // switch them.
            state.setActiveTexture(1);
            return;
        }
        // After invalidate the tracker holds no record, so a pair must query each state it changes
        // in order to restore it.
        state.invalidate();
        f->glDisable(GL_DEPTH_TEST);
        f->glEnable(GL_BLEND);
        f->glEnable(GL_CULL_FACE);
        f->glEnable(GL_LIGHTING);
        f->glEnable(GL_ALPHA_TEST);
        f->glEnable(GL_LINE_STIPPLE);
        f->glEnableClientState(GL_VERTEX_ARRAY);
        f->glEnableClientState(GL_COLOR_ARRAY);
        f->glActiveTexture(GL_TEXTURE0);
        f->glDisable(GL_TEXTURE_2D);
        f->glBindTexture(GL_TEXTURE_2D, textures[0]);
        f->glActiveTexture(GL_TEXTURE1);
        f->glEnable(GL_TEXTURE_2D);
        f->glBindTexture(GL_TEXTURE_2D, textures[1]);
        f->glDepthMask(GL_FALSE);
        f->glBlendFunc(GL_ONE, GL_ONE);
        f->glUseProgram(GLuint(program));
        f->glShadeModel(GL_FLAT);
        // Front and back are set separately to match the tracker's setPolygonMode(GL_LINE,
        // GL_FILL).
        f->glPolygonMode(GL_FRONT, GL_LINE);
        f->glPolygonMode(GL_BACK, GL_FILL);
        f->glViewport(1, 2, 30, 40);
        f->glLineWidth(3.0f);
        f->glLineStipple(2, 0x0F0F);
        f->glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        f->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Model-view is loaded first and projection last, so the mode ends on GL_PROJECTION; unit
        // 1 is likewise left active, as in the tracker branch.
        f->glMatrixMode(GL_MODELVIEW);
        f->glLoadMatrixf(modelView.m);
        f->glMatrixMode(GL_PROJECTION);
        f->glLoadMatrixf(projection.m);
    };

    const ovVector4 p1(-10.0f, -10.0f, -1.0f, 1.0f), p2(10.0f, 10.0f, -1.0f, 1.0f), red(1, 0, 0, 1);
    const struct {
        const char* pair;
        std::function<void()> draw;
    } pairs[] = {
        {"drawScreenQuad", [&] { renderer->drawScreenQuad(64, 64, 2, 2, 0.0f); }},
        {"beginText .. endText",
         [&] {
             renderer->beginText(OV_RENDER_PASS_TYPE::Main);
             renderer->drawText(&font);
             renderer->endText(OV_RENDER_PASS_TYPE::Main);
         }},
        {"beginOverlay .. endOverlay, a material's state between",
         [&] {
             renderer->beginOverlay();
             // State changed between begin and end, as a material would change it, must also be
             // undone by endOverlay.
             state.setEnabled(Cap::Blend, false);
             state.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
             state.bindTexture(0, 0);
             state.setColor(1.0f, 1.0f, 1.0f, 1.0f);
             renderer->endOverlay();
         }},
        {"beginOverlay2D .. endOverlay2D, lines and text between",
         [&] {
             // The line width, lines and text drawn inside this pair must all be undone by
             // endOverlay2D.
             renderer->beginOverlay2D(64, 64, 0.1f, 10.0f);
             renderer->setLineWidth(2.0f);
             renderer->drawLine(&p1, &red, &p2, &red, 4.0f, 3, 0x00FF);
             renderer->drawLineStrip(1, &p1, &red);
             renderer->beginText(OV_RENDER_PASS_TYPE::Main);
             renderer->drawText(&font);
             renderer->endText(OV_RENDER_PASS_TYPE::Main);
             renderer->endOverlay2D();
         }},
    };
    // Each pair runs twice: once on state the tracker recorded, once on state set behind it after
    // invalidate.
    for (bool throughTracker : {true, false}) {
        for (const auto& p : pairs) {
            SCOPED_TRACE(std::string(p.pair) + (throughTracker ? ", state known" : ", state set outside"));
            distinctiveState(throughTracker);
            const GlSnapshot before = GlSnapshot::read(f);
            p.draw();
            EXPECT_TRUE(GlSnapshot::read(f) == before);
            // And the tracker's record is still the truth: setting what was
            // there before is skipped, so it must already hold.
            state.setEnabled(Cap::Blend, true);
            // Both setups enabled blending, so if the tracker's record is right the set above is
            // skipped and this reads what the pair restored.
            EXPECT_TRUE(f->glIsEnabled(GL_BLEND));
            EXPECT_EQ(f->glGetError(), GLenum(GL_NO_ERROR));
        }
    }

    renderer->releaseFont(&font);
    // The program is cleared through the tracker so its record matches OpenGL before the shader is
    // destroyed.
    state.useProgram(0);
    ovGPUShaderMgr::getInstance()->destroyGPUShader(shader);
}
