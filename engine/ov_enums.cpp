#include "engine/ov_enums.h"

#include <GL/gl.h>

namespace Orvane_nsp {

namespace {

struct Entry {
    ovEnumKind kind;
    int number;
    unsigned gl;
    const char* name;
};

// The one translation table. Filtering mode Bilinear is plain bilinear without
// mipmaps: the fur layers are drawn a hundred times per frame and uploaded
// once, and a mipmap chain would blur the strand dots into haze.
constexpr Entry table[] = {
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::CullFace), GL_CULL_FACE, "cull face"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::AlphaTest), GL_ALPHA_TEST, "alpha test"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::DepthWrite), 0x0B72 /* GL_DEPTH_WRITEMASK */, "depth write"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::DepthTest), GL_DEPTH_TEST, "depth test"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Texture2D), GL_TEXTURE_2D, "texture 2D"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Lighting), GL_LIGHTING, "lighting"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Blending), GL_BLEND, "blending"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::Multisample), 0x809D /* GL_MULTISAMPLE */, "multisample"},
    {ovEnumKind::RendererState, int(OV_RENDERER_STATE::LineStipple), GL_LINE_STIPPLE, "line stipple"},

    {ovEnumKind::FaceType, 0, GL_FRONT, "front"},
    {ovEnumKind::FaceType, 1, GL_BACK, "back"},
    {ovEnumKind::FaceType, 2, GL_FRONT_AND_BACK, "front and back"},

    {ovEnumKind::PolygonMode, 0, GL_POINT, "point"},
    {ovEnumKind::PolygonMode, 1, GL_LINE, "line"},
    {ovEnumKind::PolygonMode, 2, GL_FILL, "fill"},

    {ovEnumKind::BlendingFactor, 0, GL_ZERO, "zero"},
    {ovEnumKind::BlendingFactor, 1, GL_ONE, "one"},
    {ovEnumKind::BlendingFactor, 2, GL_SRC_ALPHA, "source alpha"},
    {ovEnumKind::BlendingFactor, 3, GL_DST_ALPHA, "destination alpha"},
    {ovEnumKind::BlendingFactor, 4, GL_SRC_COLOR, "source colour"},
    {ovEnumKind::BlendingFactor, 5, GL_ONE_MINUS_SRC_ALPHA, "one minus source alpha"},
    {ovEnumKind::BlendingFactor, 6, GL_ONE_MINUS_DST_ALPHA, "one minus destination alpha"},
    {ovEnumKind::BlendingFactor, 7, GL_ONE_MINUS_SRC_COLOR, "one minus source colour"},
    {ovEnumKind::BlendingFactor, 8, 0x8003 /* GL_CONSTANT_ALPHA */, "constant alpha"},
    {ovEnumKind::BlendingFactor, 9, 0x8004 /* GL_ONE_MINUS_CONSTANT_ALPHA */, "one minus constant alpha"},
    {ovEnumKind::BlendingFactor, 10, GL_DST_COLOR, "destination colour"},
    {ovEnumKind::BlendingFactor, 11, GL_ONE_MINUS_DST_COLOR, "one minus destination colour"},

    {ovEnumKind::AddressingMode, 0, 0x812F /* GL_CLAMP_TO_EDGE */, "clamp"},
    {ovEnumKind::AddressingMode, 1, GL_REPEAT, "repeat"},

    {ovEnumKind::FilteringMode, 0, GL_NEAREST, "nearest"},
    {ovEnumKind::FilteringMode, 1, GL_LINEAR, "bilinear"},

    {ovEnumKind::PixelFormat, int(OV_PIXEL_FORMAT::RGB), GL_RGB, "RGB"},
    {ovEnumKind::PixelFormat, int(OV_PIXEL_FORMAT::RGBA), GL_RGBA, "RGBA"},
};

const Entry* find(ovEnumKind kind, int number)
{
    for (const Entry& entry : table)
        if (entry.kind == kind && entry.number == number)
            return &entry;
    return nullptr;
}

} // namespace

bool ovToGl(ovEnumKind kind, int number, unsigned* gl)
{
    const Entry* entry = find(kind, number);
    if (entry && gl)
        *gl = entry->gl;
    return entry != nullptr;
}

const char* ovEnumName(ovEnumKind kind, int number)
{
    const Entry* entry = find(kind, number);
    return entry ? entry->name : "?";
}

} // namespace Orvane_nsp
