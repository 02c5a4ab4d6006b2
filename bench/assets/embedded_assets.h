#pragma once
// The pictures and shader texts built into the program from bench/assets/.
// `size` counts the file's bytes; one zero byte follows them, so a shader
// text is also a zero-terminated string (hand the engine size + 1).
struct EmbeddedAsset {
    const unsigned char* data;
    int size;
    const char* text() const { return reinterpret_cast<const char*>(data); }
};

namespace assets {
extern const EmbeddedAsset furColorPicture;   // fur_color.jpg, 512 x 512 progressive JPEG
extern const EmbeddedAsset backgroundPicture; // fur_background.jpg, 512 x 512 baseline JPEG
extern const EmbeddedAsset logoPicture;       // fur_logo.jpg, 128 x 128 baseline JPEG
extern const EmbeddedAsset furVertexShader;   // fur.vert
extern const EmbeddedAsset furPixelShader;    // fur.frag
} // namespace assets
