#pragma once
// The engine's enumerations. Callers pass plain numbers; what each number
// switches inside the engine is decided in exactly one place, the table in
// ov_enums.cpp. The named constants below are the numbers the engine knows.

namespace Orvane_nsp {

using OV_RENDERER_STATE = int;
using OV_FACE_TYPE = int;
using OV_POLYGON_MODE = int;
using OV_BLENDING_FACTOR = int;
using OV_EVENT = int;
using OV_TAM = int;           // texture addressing mode
using OV_TEX_COORD = int;     // texture coordinate (1 = s, 2 = t)
using OV_TFM = int;           // texture filtering mode
using OV_PIXEL_FORMAT = int;
using OV_INTERNAL_PIXEL_FORMAT = int;
using OV_TEX_DATA_STATE = int;
using OV_VERTEX_ATTRIB = int; // bit set
using OV_MESH_DATA_OPTION = int;
using OV_GPU_SHADER_TYPE = int;
using OV_RENDER_PASS_TYPE = int;
using OV_TRANSFORM_SPACE = int;

// Renderer states (renderer-wide through ovRenderer::enableState, or per
// material through ovRendererCtx::setRenderingState).
constexpr OV_RENDERER_STATE OV_STATE_CULL_FACE = 1;
constexpr OV_RENDERER_STATE OV_STATE_ALPHA_TEST = 2;   // fragments with alpha 0 are dropped
constexpr OV_RENDERER_STATE OV_STATE_DEPTH_WRITE = 3;
constexpr OV_RENDERER_STATE OV_STATE_DEPTH_TEST = 4;
constexpr OV_RENDERER_STATE OV_STATE_TEXTURE_2D = 8;
constexpr OV_RENDERER_STATE OV_STATE_LIGHTING = 17;
constexpr OV_RENDERER_STATE OV_STATE_BLENDING = 21;
constexpr OV_RENDERER_STATE OV_STATE_MULTISAMPLE = 40;

// Scene-object events: flags raised (TRUE) or cleared (FALSE) on a node.
constexpr OV_EVENT OV_EVENT_FRUSTUM_CULL = 5;      // skip drawing when outside the view
constexpr OV_EVENT OV_EVENT_SMOOTH_SHADING = 9;    // Gouraud rather than flat fixed-function shading
constexpr OV_EVENT OV_EVENT_SHOW_NORMALS = 18;     // debug lines along the vertex normals
constexpr OV_EVENT OV_EVENT_SHOW_BOUNDS = 19;      // debug box around the object
constexpr OV_EVENT OV_EVENT_AUTO_SPIN = 22;        // update() turns the object by its spin rates
constexpr OV_EVENT OV_EVENT_VIEWPORT_CHANGED = 29; // camera: viewport to be re-applied
constexpr OV_EVENT OV_EVENT_VIEW_CHANGED = 30;     // camera: view matrix to be rebuilt
constexpr OV_EVENT OV_EVENT_PROJ_CHANGED = 31;     // camera: projection to be rebuilt
constexpr int OV_EVENT_COUNT = 64;

// Vertex attributes, as bits.
constexpr OV_VERTEX_ATTRIB OV_ATTRIB_COLOR = 1;
constexpr OV_VERTEX_ATTRIB OV_ATTRIB_NORMAL = 2;
constexpr OV_VERTEX_ATTRIB OV_ATTRIB_TEXCOORD1 = 4;
constexpr OV_VERTEX_ATTRIB OV_ATTRIB_TEXCOORD0 = 8;
constexpr OV_VERTEX_ATTRIB OV_ATTRIB_POSITION = 16;

constexpr OV_MESH_DATA_OPTION OV_MESH_GPU_BUFFERS = 10; // vertices and indices in buffer objects

constexpr OV_PIXEL_FORMAT OV_PIXEL_FORMAT_RGB = 1;
constexpr OV_PIXEL_FORMAT OV_PIXEL_FORMAT_RGBA = 2; // four bytes per pixel

constexpr OV_TEX_DATA_STATE OV_TEX_DATA_DIRTY = 1;       // upload the buffer at the next bind
constexpr OV_TEX_DATA_STATE OV_TEX_DATA_KEEP_COPY = 3;   // keep the buffer after the upload

constexpr OV_TEX_COORD OV_TEX_COORD_S = 1;
constexpr OV_TEX_COORD OV_TEX_COORD_T = 2;

constexpr OV_GPU_SHADER_TYPE OV_GPU_SHADER_MAIN = 0;
constexpr OV_RENDER_PASS_TYPE OV_RENDER_PASS_MAIN = 0;
constexpr OV_TRANSFORM_SPACE OV_TRANSFORM_LOCAL = 0;
constexpr OV_TRANSFORM_SPACE OV_TRANSFORM_WORLD = 1;

enum class ovEnumKind { RendererState, FaceType, PolygonMode, BlendingFactor, AddressingMode, FilteringMode,
                        PixelFormat };
// What a number means to OpenGL; false for a number the engine does not know
// (the calls that take it then ignore it).
bool ovToGl(ovEnumKind kind, int number, unsigned* gl);
// The name of a number, for the trace log ("?" when unknown).
const char* ovEnumName(ovEnumKind kind, int number);

} // namespace Orvane_nsp
