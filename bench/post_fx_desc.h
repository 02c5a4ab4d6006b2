#pragma once
#include "bench/fur_geometry.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvane_nsp {
class ovTexture;
}

// One extra texture of a post-processing effect.
struct PostFxTexture {
    std::string fileName;               // picture file to load
    std::string samplerName;            // the shader's sampler uniform that reads it
    Orvane_nsp::ovTexture* texture = nullptr; // the engine's, once loaded
};

// What the effect file gives: the two shader texts, up to 32 textures in file
// order and the mesh shape.
struct PostFxDesc {
    static constexpr int maxTextures = 32;

    PostFxDesc();

    std::string vertexShaderText;
    std::string pixelShaderText;
    std::array<PostFxTexture, maxTextures> textures; // samplerName "fxTexture1" .. "fxTexture32" at first
    int32_t textureCount = 0;
    FurShape shape = FurShape::Torus;
};

// The effect file's name, looked up in the current directory.
inline constexpr const char* postFxFileName = "post-processing-fx.xml";
// Larger effect files are not read at all: an effect is a few kilobytes of
// shader text, and irrXML holds the whole file (and a copy) in memory.
inline constexpr long postFxMaxFileBytes = 16L * 1024 * 1024;

// Fills `desc` from the effect file `fileName`: elements by exact name
// wherever they stand, "post_processing" shape="torus"/"cube", "texture"
// filename/uniform_sampler_name (at most 32, the rest ignored), and CDATA
// sections after a "vertex_shader" or "pixel_shader" element as that stage's
// text (a later one replaces an earlier one). A file that is missing, not a
// regular file, unreadable or larger than postFxMaxFileBytes reads as empty.
// `desc` is not reset first. True when both shader texts are non-empty.
bool readPostFxDesc(const char* fileName, PostFxDesc& desc);
