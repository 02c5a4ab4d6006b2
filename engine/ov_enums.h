#pragma once
// The engine's enumerations. Each is a scoped type, so a number meant for one
// kind of call (an event, say) cannot be passed where another kind (a
// renderer state) belongs. The values are the engine's own numbers; what each
// one switches in OpenGL is decided in exactly one place, the table in
// ov_enums.cpp.

namespace Orvane_nsp {

// Renderer states (renderer-wide through ovRenderer::enableState, or per
// material through ovRendererCtx::setRenderingState).
enum class OV_RENDERER_STATE : int {
    CullFace = 1,
    AlphaTest = 2, // fragments with alpha 0 are dropped
    DepthWrite = 3,
    DepthTest = 4,
    Texture2D = 8,
    Lighting = 17,
    Blending = 21,
    Multisample = 40,
    LineStipple = 42, // lines drawn with their stipple pattern (ovRenderer::drawLine)
};

enum class OV_FACE_TYPE : int { Front = 0, Back = 1, FrontAndBack = 2 };

enum class OV_POLYGON_MODE : int { Point = 0, Line = 1, Fill = 2 };

enum class OV_BLENDING_FACTOR : int {
    Zero = 0,
    One = 1,
    SrcAlpha = 2,
    DstAlpha = 3,
    SrcColor = 4,
    OneMinusSrcAlpha = 5,
    OneMinusDstAlpha = 6,
    OneMinusSrcColor = 7,
    // Blend by the renderer's constant alpha (ovRenderer::overlayOpacity), so
    // that overlay bars stay readable whatever their vertex alpha.
    ConstantAlpha = 8,
    OneMinusConstantAlpha = 9,
    DstColor = 10,
    OneMinusDstColor = 11,
};

// Scene-object events: flags raised (TRUE) or cleared (FALSE) on a node.
enum class OV_EVENT : int {
    FrustumCull = 5,      // skip drawing when outside the view
    SmoothShading = 9,    // Gouraud rather than flat fixed-function shading
    AutoSpin = 22,        // update() turns the object by its spin rates
    ViewportChanged = 29, // camera: viewport to be re-applied
    ViewChanged = 30,     // camera: view matrix to be rebuilt
    ProjChanged = 31,     // camera: projection to be rebuilt
};
// Events are numbered below this; a node keeps one flag per number.
constexpr int OV_EVENT_COUNT = 64;

// Texture addressing mode.
enum class OV_TAM : int { Clamp = 0, Repeat = 1 };
// Texture coordinate an addressing mode applies to.
enum class OV_TEX_COORD : int { S = 1, T = 2 };
// Texture filtering mode.
enum class OV_TFM : int { Nearest = 0, Bilinear = 1 };

enum class OV_PIXEL_FORMAT : int { RGB = 1, RGBA = 2 /* four bytes per pixel */ };
// How OpenGL stores a render target's colour.
enum class OV_INTERNAL_PIXEL_FORMAT : int { RGBA8 = 3 };

enum class OV_TEX_DATA_STATE : int {
    Dirty = 1,    // upload the buffer at the next bind
    KeepCopy = 3, // keep the buffer after the upload
};

// Vertex attributes, as bits: combine them with |.
enum class OV_VERTEX_ATTRIB : int {
    None = 0,
    Color = 1,
    Normal = 2,
    TexCoord1 = 4,
    TexCoord0 = 8,
    Position = 16,
};
constexpr OV_VERTEX_ATTRIB operator|(OV_VERTEX_ATTRIB a, OV_VERTEX_ATTRIB b)
{
    return OV_VERTEX_ATTRIB(int(a) | int(b));
}
constexpr OV_VERTEX_ATTRIB operator&(OV_VERTEX_ATTRIB a, OV_VERTEX_ATTRIB b)
{
    return OV_VERTEX_ATTRIB(int(a) & int(b));
}
constexpr OV_VERTEX_ATTRIB operator~(OV_VERTEX_ATTRIB a) { return OV_VERTEX_ATTRIB(~int(a)); }
// True when `set` holds any of the bits of `bits`.
constexpr bool ovHasAttrib(OV_VERTEX_ATTRIB set, OV_VERTEX_ATTRIB bits) { return (int(set) & int(bits)) != 0; }

enum class OV_MESH_DATA_OPTION : int { GpuBuffers = 10 /* vertices and indices in buffer objects */ };

enum class OV_GPU_SHADER_TYPE : int { Main = 0 };
// The pass a material, transform, text or texture applies to; the engine
// draws in one pass.
enum class OV_RENDER_PASS_TYPE : int { Main = 0 };
// What a frame draws into: the current render window.
enum class OV_FRAME_TYPE : int { Window = 1 };
enum class OV_TRANSFORM_SPACE : int { Local = 0, World = 1 };

enum class ovEnumKind { RendererState, FaceType, PolygonMode, BlendingFactor, AddressingMode, FilteringMode,
                        PixelFormat };
// What a number means to OpenGL; false for a number the engine does not know
// (the calls that take it then ignore it).
bool ovToGl(ovEnumKind kind, int number, unsigned* gl);

// The same lookups by type, for the engine's own calls.
inline bool ovToGl(OV_RENDERER_STATE v, unsigned* gl) { return ovToGl(ovEnumKind::RendererState, int(v), gl); }
inline bool ovToGl(OV_FACE_TYPE v, unsigned* gl) { return ovToGl(ovEnumKind::FaceType, int(v), gl); }
inline bool ovToGl(OV_POLYGON_MODE v, unsigned* gl) { return ovToGl(ovEnumKind::PolygonMode, int(v), gl); }
inline bool ovToGl(OV_BLENDING_FACTOR v, unsigned* gl) { return ovToGl(ovEnumKind::BlendingFactor, int(v), gl); }
inline bool ovToGl(OV_TAM v, unsigned* gl) { return ovToGl(ovEnumKind::AddressingMode, int(v), gl); }
inline bool ovToGl(OV_TFM v, unsigned* gl) { return ovToGl(ovEnumKind::FilteringMode, int(v), gl); }
inline bool ovToGl(OV_PIXEL_FORMAT v, unsigned* gl) { return ovToGl(ovEnumKind::PixelFormat, int(v), gl); }

} // namespace Orvane_nsp
