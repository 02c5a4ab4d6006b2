/*
 * Formats the overlay text into a fixed buffer and builds a glyph atlas: every printable
 * Windows-1252 character of one face is painted with Qt into a grid of 16 columns by 14 rows, and
 * only the alpha is kept as coverage. texture() uploads that coverage as a GL_ALPHA texture the
 * first time it is needed in a context, and releaseGpu deletes it. Both go through the renderer
 * singleton ovRenderer::m_pInstance for the OpenGL functions and its state cache, so no texture
 * can be made while that singleton or its function table is missing.
 */
#include "engine/ov_font.h"

#include "engine/ov_renderer.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QPainter>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Orvane_nsp {

ovFont::ovFont() = default;
ovFont::~ovFont() = default;

void ovFont::setText(const char* format, ...)
{
    // A null format leaves the text empty rather than formatting nothing.
    if (!format) {
        text_[0] = '\0';
        return;
    }
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most sizeof text_ bytes and always ends them with a terminator, so a
    // 2000-character result keeps its first 1023.
    std::vsnprintf(text_, sizeof text_, format, args);
    va_end(args);
}

void ovFont::setPlainText(const char* text)
{
    // strnlen stops at 1023, which keeps the terminator written at text_[length] inside the
    // buffer; a null text gives length 0 and so an empty string.
    const size_t length = text ? strnlen(text, sizeof text_ - 1) : 0;
    std::memcpy(text_, text ? text : "", length);
    text_[length] = '\0';
}

void ovFont::setAtlas(std::unique_ptr<ovGlyphAtlas> atlas) { atlas_ = std::move(atlas); }

char16_t ovWindows1252ToUnicode(uint8_t byte)
{
    // 0x80 to 0x9F differ from Latin-1; everything else is the same code.
    static constexpr char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Only bytes 0x80 to 0x9F go through the table, and its zero entries mark the unused codes;
    // every other byte is already its Unicode code point, e.g. 0xB0 gives 0x00B0.
    if (byte >= 0x80 && byte <= 0x9F)
        return high[byte - 0x80];
    return char16_t(byte);
}

ovGlyphAtlas::ovGlyphAtlas(const char* faceName, int pixelHeight)
{
    // A null or empty face name falls back to "Sans", and a height of zero or less falls back to
    // 12 pixels.
    QFont font(QString::fromLatin1(faceName && *faceName ? faceName : "Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    // Records the family Qt actually matched, which may differ from the one asked for; snprintf
    // cuts it at 127 characters.
    std::snprintf(family_, sizeof family_, "%s", QFontInfo(font).family().toUtf8().constData());

    // The height is at least 1 so that the atlas is never empty.
    cellHeight_ = std::max(1, metrics.height());
    int widest = 1;
    // A cell is as wide as the widest advance or bounding box plus 2 over all characters, so no
    // glyph spills into its neighbour; unused codes are skipped and keep an advance of 0.
    for (int byte = firstChar; byte < 256; ++byte) {
        const char16_t unicode = ovWindows1252ToUnicode(uint8_t(byte));
        if (unicode == 0)
            continue;
        advances_[byte] = metrics.horizontalAdvance(QChar(unicode));
        widest = std::max(widest, metrics.boundingRect(QChar(unicode)).width() + 2);
        widest = std::max(widest, advances_[byte]);
    }
    cellWidth_ = widest;

    // With 10 by 15 pixel cells the atlas is 160 by 210 pixels.
    QImage image(atlasWidth(), atlasHeight(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished painting before the pixels
        // are read below.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (int byte = firstChar; byte < 256; ++byte) {
            const char16_t unicode = ovWindows1252ToUnicode(uint8_t(byte));
            if (unicode == 0)
                continue;
            const int cell = byte - firstChar;
            const int left = (cell % columns) * cellWidth_;
            const int top = (cell / columns) * cellHeight_;
            // drawText takes the baseline as y, so adding the ascent puts the top of the line at
            // the top of the cell.
            painter.drawText(left, top + metrics.ascent(), QString(QChar(unicode)));
        }
    }
    // With a white pen on a transparent premultiplied image, the alpha alone is each pixel's
    // coverage.
    coverage_ = std::make_unique<uint8_t[]>(size_t(atlasWidth()) * size_t(atlasHeight()));
    for (int row = 0; row < atlasHeight(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < atlasWidth(); ++column)
            coverage_[size_t(row) * size_t(atlasWidth()) + size_t(column)] = uint8_t(qAlpha(line[column]));
    }
}

ovGlyphAtlas::~ovGlyphAtlas() { releaseGpu(); }

bool ovGlyphAtlas::hasInk(uint8_t byte) const
{
    // Control codes below 0x20 have no cell. Unused codes have an empty cell, so they report no
    // ink too.
    if (byte < firstChar)
        return false;
    const int cell = byte - firstChar;
    const int left = (cell % columns) * cellWidth_;
    const int top = (cell / columns) * cellHeight_;
    for (int row = top; row < top + cellHeight_; ++row)
        for (int column = left; column < left + cellWidth_; ++column)
            if (coverage_[size_t(row) * size_t(atlasWidth()) + size_t(column)] > 0)
                return true;
    return false;
}

unsigned ovGlyphAtlas::texture()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    if (!gl)
        return 0;
    // The texture is reused only in the context that made it; in any other context a new one is
    // made and uploaded.
    if (texture_ && owner_ == renderer->context())
        return texture_;
    owner_ = renderer->context();
    gl->glGenTextures(1, &texture_);
    renderer->glState().bindTexture(texture_);
    // Rows are one byte per pixel and the width need not be a multiple of 4, so unpacking uses
    // alignment 1 and then goes back to 4, which is OpenGL's default.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlasWidth(), atlasHeight(), 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     coverage_.get());
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return texture_;
}

void ovGlyphAtlas::releaseGpu()
{
    // The name is deleted only in its own context while it is current; otherwise it is simply
    // forgotten, and the cached binding is cleared so a later texture reusing the name is bound
    // again.
    if (texture_ && ovContextIsCurrent(owner_) && ovRenderer::m_pInstance && ovRenderer::m_pInstance->gl()) {
        ovRenderer::m_pInstance->gl()->glDeleteTextures(1, &texture_);
        ovRenderer::m_pInstance->glState().forgetTexture(texture_);
    }
    texture_ = 0;
    owner_ = nullptr;
}

} // namespace Orvane_nsp
