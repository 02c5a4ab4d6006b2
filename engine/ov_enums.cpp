/*
 * Translates engine enumeration values to OpenGL constants through one constant table searched by
 * kind and number. ovToGl is the only entry point: it reports whether the pair is known and writes
 * the constant when a destination is given.
 */
#include "engine/ov_enums.h"

#include <GL/gl.h>

namespace Orvane_nsp {

namespace {

// One row: the enumeration kind, its numeric value within that kind, and the OpenGL constant it
// stands for.
struct Entry {
    ovEnumKind kind;
    int number;
    unsigned gl;
};

// The one translation table. Filtering mode Bilinear is plain bilinear without
// mipmaps: the fur layers are drawn a hundred times per frame and uploaded
// once, and a mipmap chain would blur the strand dots into haze.
constexpr Entry table[] = {
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::CullFace), GL_CULL_FACE},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::AlphaTest), GL_ALPHA_TEST},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::DepthWrite), 0x0B72 /* GL_DEPTH_WRITEMASK */},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::DepthTest), GL_DEPTH_TEST},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Texture2D), GL_TEXTURE_2D},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Lighting), GL_LIGHTING},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Blending), GL_BLEND},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Multisample), 0x809D /* GL_MULTISAMPLE */},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::LineStipple), GL_LINE_STIPPLE},

    {ovEnumKind::FaceType, 0, GL_FRONT},
    {ovEnumKind::FaceType, 1, GL_BACK},
    {ovEnumKind::FaceType, 2, GL_FRONT_AND_BACK},

    {ovEnumKind::PolygonMode, 0, GL_POINT},
    {ovEnumKind::PolygonMode, 1, GL_LINE},
    {ovEnumKind::PolygonMode, 2, GL_FILL},

    {ovEnumKind::BlendingFactor, 0, GL_ZERO},
    {ovEnumKind::BlendingFactor, 1, GL_ONE},
    {ovEnumKind::BlendingFactor, 2, GL_SRC_ALPHA},
    {ovEnumKind::BlendingFactor, 3, GL_DST_ALPHA},
    {ovEnumKind::BlendingFactor, 4, GL_SRC_COLOR},
    {ovEnumKind::BlendingFactor, 5, GL_ONE_MINUS_SRC_ALPHA},
    {ovEnumKind::BlendingFactor, 6, GL_ONE_MINUS_DST_ALPHA},
    {ovEnumKind::BlendingFactor, 7, GL_ONE_MINUS_SRC_COLOR},
    {ovEnumKind::BlendingFactor, 8, 0x8003 /* GL_CONSTANT_ALPHA */},
    {ovEnumKind::BlendingFactor, 9, 0x8004 /* GL_ONE_MINUS_CONSTANT_ALPHA */},
    {ovEnumKind::BlendingFactor, 10, GL_DST_COLOR},
    {ovEnumKind::BlendingFactor, 11, GL_ONE_MINUS_DST_COLOR},

    {ovEnumKind::AddressingMode, 0, 0x812F /* GL_CLAMP_TO_EDGE */},
    {ovEnumKind::AddressingMode, 1, GL_REPEAT},

    {ovEnumKind::FilteringMode, 0, GL_NEAREST},
    {ovEnumKind::FilteringMode, 1, GL_LINEAR},

    {ovEnumKind::PixelFormat, int(OV_PIXEL_FORMAT::RGB), GL_RGB},
    {ovEnumKind::PixelFormat, int(OV_PIXEL_FORMAT::RGBA), GL_RGBA},
};

const Entry* find(ovEnumKind kind, int number)
{
    // Linear scan in table order; the first row matching both kind and number wins, so a later
    // duplicate row is never reached.
    for (const Entry& entry : table)
        if (entry.kind == kind && entry.number == number)
            return &entry;
    // An unlisted pair, e.g. FaceType 3, ends here.
    return nullptr;
}

} // namespace

bool ovToGl(ovEnumKind kind, int number, unsigned* gl)
{
    // Example: FaceType 1 finds the GL_BACK row.
    const Entry* entry = find(kind, number);
    // A null destination still lets callers test whether a pair is known; an unknown pair leaves
    // *gl unchanged.
    if (entry && gl)
        *gl = entry->gl;
    // True exactly when a row matched, whether or not anything was written.
    return entry != nullptr;
}

} // namespace Orvane_nsp
