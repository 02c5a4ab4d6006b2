#pragma once
// What each entry point changes in OpenGL. Every state change goes through
// the renderer's ovGlState (glState()), which skips calls that would change
// nothing; the begin/end pairs and drawScreenQuad back up what they change
// with one ovGlStateBackup and put it back when they end, so a pass after
// them finds the state the pass before them left.
//
//   initRenderer      sets the defaults: depth test on (less or equal),
//                     depth writes on, back faces culled when culling is on,
//                     counter-clockwise front faces, alpha test "greater
//                     than 0", constant blend alpha overlayOpacity, separate
//                     specular colour, modulated textures, normalized normals.
//   beginFrame        opens depth and colour writes and sets the clear
//                     colour; what the tracker knew at the end of the last
//                     frame still holds (only the engine works in the
//                     context between frames).
//   setState and friends, setActiveTextureUnit, setViewport, the matrix
//                     setters, bind/unbind of vertex and index data: exactly
//                     the state they name, kept (no backup). unbindVertexData
//                     leaves the client arrays enabled: whatever draws from
//                     arrays next sets all of them (bindVertexData, beginText).
//   drawScreenQuad    inside one backup: viewport, depth test and writes,
//                     blending, culling, lighting and alpha test off, both
//                     matrices identity; all of it back afterwards. The
//                     program and textures are the caller's.
//   beginOverlay ..   pixel projection around the window centre, identity
//   endOverlay        model-view, depth test off; whatever is changed
//                     between the two (a quad's material, text) comes back
//                     too. Pairs nest: an inner begin sets the same again,
//                     only the outermost end puts the state back, so one
//                     pair around all of a frame's overlay backs up once.
//   beginOverlay2D .. no program, texturing off on units 0 and 1, depth test
//   endOverlay2D      and writes, lighting, alpha test, culling, blending and
//                     stipple off, smooth shading, the line width, the
//                     overlay projection; lines, their colour, width and
//                     stipple between the two; all of it back at the end.
//   beginText ..      no program, pixel projection from the top-left corner,
//   endText           depth test and writes, lighting, alpha test and culling
//                     off, blending by source alpha, texturing on unit 0
//                     only, vertex and texture-coordinate arrays from the
//                     renderer's glyph buffer (other arrays off, no array
//                     buffer); drawText binds the font's texture on unit 0
//                     and sets the colour. All of it back at endText, or,
//                     inside an overlay, at the overlay's end (the array
//                     pointers are left: whoever enables an array sets its
//                     pointer before drawing).
// Pairs may nest (text inside an overlay) and end in reverse order.
#include "engine/ov_enums.h"
#include "engine/ov_gl_state.h"
#include "engine/ov_hardware_caps.h"
#include "engine/ov_math.h"
#include "engine/ov_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QOpenGLContext;
class QOpenGLFunctions_2_0;

namespace Orvane_nsp {

class ovFont;
class ovMeshData;
class ovTexture;
class ovGlyphAtlas;

// True when the calling thread has `context` current, so that names made in
// it may be deleted now. Without it the names go with the context.
bool ovContextIsCurrent(const QOpenGLContext* context);

// The OpenGL renderer. There is one, created by Orvane::startup; every drawing
// call runs on the thread whose context is current.
class ovRenderer {
public:
    static ovRenderer* m_pInstance;

    ovRenderer();
    ~ovRenderer();

    // Binds the renderer to the context current on the calling thread: resolves
    // the OpenGL entry points, re-reads the hardware answers from this context
    // and sets the default state.
    OV_RETURN_CODE initRenderer();
    // The hardware answers; none when no OpenGL context could be made at all.
    ovHardwareCaps* getHardwareCaps() const { return caps_.get(); }
    // The sample count in effect in the current render window (0 = none).
    int getMsaaSamples() const { return msaaSamples_; }

    void beginFrame(OV_FRAME_TYPE frame);
    void clearBuffers();
    void setClearColor(float red, float green, float blue, float alpha);
    // Renderer-wide states.
    void enableState(OV_RENDERER_STATE state);
    void disableState(OV_RENDERER_STATE state);
    void setState(OV_RENDERER_STATE state, bool on);

    // Geometry: a mesh's vertex and index data made current once, drawn any
    // number of times. Buffer objects are filled at the first bind.
    void bindVertexData(ovMeshData* data);
    void bindIndexData(ovMeshData* data);
    void drawMeshData(ovMeshData* data);
    void drawMeshDataRange(ovMeshData* data, int firstIndex, int indexCount);
    // One step of drawMeshDataSteps: the values of its two float uniforms
    // and its texture (none: the uniforms are set, nothing is drawn).
    struct ovDrawStep {
        float value0;
        float value1;
        ovTexture* texture;
    };
    // The whole of `data` drawn once per step, with the bound program's
    // uniforms `uniform0` and `uniform1` set to the step's values and the
    // step's texture bound on the active unit before each draw; `afterDraw`
    // (if any) sees each step drawn, with its state still in place. The data
    // must be bound. For a mesh drawn many times a frame: the checks are made
    // once for all steps, not once per draw.
    using AfterDraw = void (*)(void* context, int step);
    void drawMeshDataSteps(ovMeshData* data, int uniform0, int uniform1, const ovDrawStep* steps, int count,
                           AfterDraw afterDraw = nullptr, void* context = nullptr);
    void unbindIndexData(ovMeshData* data);
    // No array buffer bound; the client arrays are left enabled.
    void unbindVertexData(ovMeshData* data);
    void setActiveTextureUnit(int unit);
    // A quad across the viewport of `width` x `height` pixels, for a
    // full-window pass: `extentX` x `extentY` in device units (2 x 2 covers
    // the whole viewport) at depth `z`, with texture coordinates 0 to 1 on
    // unit 0, drawn without depth test, blending or culling and with the
    // transforms as they were afterwards. The bound shader's ftransform sees
    // the quad in device coordinates.
    void drawScreenQuad(int width, int height, int extentX, int extentY, float z);

    // Overlay text: glyph textures made from the machine's fonts.
    void createFont(ovFont* font);
    void releaseFont(ovFont* font);
    void beginText(OV_RENDER_PASS_TYPE pass);
    void drawText(ovFont* font);
    void endText(OV_RENDER_PASS_TYPE pass);

    // Transforms. The camera sets projection and view; objects load their
    // model transform on top of the view.
    void setViewport(int x, int y, int width, int height);
    void setProjectionMatrix(const ovMatrix4& projection);
    void setViewMatrix(const ovMatrix4& view);
    const ovMatrix4& getViewMatrix() const { return view_; }
    const ovMatrix4& getProjectionMatrix() const { return projection_; }
    void loadModelMatrix(const ovMatrix4& model);
    // Overlay coordinates: pixels from the window centre, y upwards, with
    // `model` as the model-view (a quad's place), identity without.
    void beginOverlay() { beginOverlay(ovMatrix4::identity()); }
    void beginOverlay(const ovMatrix4& model);
    void endOverlay();

    // 2D overlay drawing of lines: the same coordinates as beginOverlay, with
    // the depth range of `nearPlane` to `farPlane` in front of the eye (a
    // vertex at z = -1 lies inside 0.1 to 10). What it changes is listed at
    // the top; endOverlay2D puts all of it back. Text inside keeps its own
    // beginText/endText.
    void beginOverlay2D(int width, int height, float nearPlane, float farPlane);
    void endOverlay2D();
    // The width of the lines drawn next, in pixels.
    void setLineWidth(float width);
    // One connected line through the first `count` points, in one colour.
    void drawLineStrip(int count, const ovVector4* points, const ovVector4* color);
    // One line whose colour runs from color1 at p1 to color2 at p2, `width`
    // pixels wide; the line width in effect before is kept for later lines.
    // The 16-bit stipple pattern (repeated `stippleFactor` times per bit)
    // applies while OV_RENDERER_STATE::LineStipple is enabled.
    void drawLine(const ovVector4* p1, const ovVector4* color1, const ovVector4* p2, const ovVector4* color2,
                  float width, int stippleFactor, int stipplePattern);

    // The size of the current render window.
    void setTargetSize(int width, int height);
    int targetWidth() const { return targetWidth_; }
    int targetHeight() const { return targetHeight_; }

    // Opacity of overlay quads that blend by the constant alpha
    // (OV_BLENDING_FACTOR::ConstantAlpha and its complement).
    static constexpr float overlayOpacity = 0.75f;

    // For the engine: replaces the hardware answers (none to drop them).
    void setHardwareCaps(std::unique_ptr<ovHardwareCaps> caps) { caps_ = std::move(caps); }
    QOpenGLFunctions_2_0* gl() const { return gl_; }
    // The state tracker of the current context: every engine state change
    // goes through it.
    ovGlState& glState() { return state_; }
    QOpenGLContext* context() const { return context_; }
    // The context goes to another thread: forget its entry points.
    void detachContext();

private:
    int activeTextureUnit();

    std::unique_ptr<ovHardwareCaps> caps_;
    QOpenGLFunctions_2_0* gl_ = nullptr;
    QOpenGLContext* context_ = nullptr;
    int msaaSamples_ = 0;
    float clearColor_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ovMatrix4 projection_;
    ovMatrix4 view_;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    int viewport_[4] = {0, 0, 0, 0};
    float lineWidth_ = 1.0f; // set by setLineWidth, kept across drawLine
    float overlay2DLineWidth_ = 1.0f; // lineWidth_ before beginOverlay2D
    ovGlState state_;
    // In effect between each begin and its end.
    std::optional<ovGlStateBackup> overlayBackup_;
    std::optional<ovGlStateBackup> overlay2DBackup_;
    std::optional<ovGlStateBackup> textBackup_;
    int overlayDepth_ = 0; // open beginOverlay calls
    bool textOpen_ = false;
    // The overlay's pixel projection, made again only when the size changes.
    ovMatrix4 overlayProjection_;
    int overlayProjectionSize_[2] = {-1, -1};
    const void* indexBase_ = nullptr;

    // Text: one glyph quad is four vertices of x, y, s, t; filled per text,
    // never reallocated.
    static constexpr int maxTextQuads = 1024;
    float textVertices_[maxTextQuads * 16] = {};

    // The glyph quads of the texts drawn lately. Most overlay lines are the
    // same every frame (the FPS and time lines change about once a second):
    // a text drawn again at the same place with the same glyphs is copied
    // from here instead of being laid out again. Sixteen slots hold every
    // line of the overlay and the temperature graph; the least recently
    // used one is laid out anew.
    struct TextLayout {
        std::string text;
        int x = 0, y = 0;
        const ovGlyphAtlas* atlas = nullptr;
        unsigned atlasTexture = 0;
        unsigned lastUse = 0;
        std::vector<float> vertices;
    };
    const TextLayout& layoutText(const ovFont& font, const ovGlyphAtlas& atlas, unsigned atlasTexture);
    std::array<TextLayout, 16> textLayouts_;
    unsigned textUse_ = 0;
    size_t nextTextLayout_ = 0; // the slot after the one used last
    // Each character's cell in the atlas as texture coordinates, and its
    // advance: worked out once per atlas, not for every glyph laid out.
    struct GlyphCell {
        float s0, t0, s1, t1, advance;
    };
    std::array<GlyphCell, 256> glyphCells_{};
    const ovGlyphAtlas* glyphCellsAtlas_ = nullptr;
    unsigned glyphCellsTexture_ = 0;
};

} // namespace Orvane_nsp
