#pragma once
#include <cstdint>
#include <memory>

class QOpenGLContext;

namespace Orvane_nsp {

class ovGlyphAtlas;

// An overlay font and the one text it draws next. The program sets the text
// and the fields, then hands the font to ovRenderer::drawText. Texts are
// single-byte Windows-1252 (0xB0 is the degree sign).
class ovFont {
public:
    static constexpr int faceNameSize = 128;
    static constexpr int textSize = 1024;

    ovFont();
    ~ovFont();
    ovFont(const ovFont&) = delete;
    ovFont& operator=(const ovFont&) = delete;

    // printf-style; longer texts are cut at textSize - 1 characters.
    void setText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text as it stands, without formatting (cut likewise).
    void setPlainText(const char* text);
    const char* getText() const { return text_; }

    char faceName[faceNameSize] = {};
    int height = 12; // pixels
    int x = 0;       // pixels from the window's left edge
    int y = 0;       // pixels from the window's top edge (top of the line)
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    int style = 0; // 0 plain, 1 with a one-pixel dark shadow

    // The renderer's side: the glyph texture, made by ovRenderer::createFont.
    ovGlyphAtlas* atlas() const { return atlas_.get(); }
    void setAtlas(std::unique_ptr<ovGlyphAtlas> atlas);

private:
    char text_[textSize] = {};
    std::unique_ptr<ovGlyphAtlas> atlas_;
};

// The Unicode character of a Windows-1252 byte (0 for the five unused codes).
char16_t ovWindows1252ToUnicode(uint8_t byte);

// Every printable Windows-1252 character of one face and pixel height,
// rendered once into an alpha texture.
class ovGlyphAtlas {
public:
    static constexpr int firstChar = 0x20;
    static constexpr int columns = 16;
    static constexpr int rows = 14; // 0x20 to 0xFF

    // Renders the glyphs; the texture is made at the first upload().
    ovGlyphAtlas(const char* faceName, int pixelHeight);
    ~ovGlyphAtlas();

    // The texture in the current context; 0 when none can be made.
    unsigned texture();
    void releaseGpu();

    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }
    int lineHeight() const { return cellHeight_; }
    int advance(uint8_t byte) const { return advances_[byte]; }
    int atlasWidth() const { return cellWidth_ * columns; }
    int atlasHeight() const { return cellHeight_ * rows; }
    // Alpha coverage of the atlas, one byte per pixel, rows from the top.
    // True when the glyph of `byte` has any ink.
    bool hasInk(uint8_t byte) const;
    const char* resolvedFamily() const { return family_; }

private:
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int advances_[256] = {};
    std::unique_ptr<uint8_t[]> coverage_;
    char family_[128] = {};
    unsigned texture_ = 0;
    QOpenGLContext* owner_ = nullptr;
};

} // namespace Orvane_nsp
