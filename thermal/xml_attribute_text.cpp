/*
 * Decodes the UTF-8 input one character at a time and turns each character into its Windows-1252
 * byte or an escape. Whole pieces are appended while they still fit within the limit.
 */
#include "thermal/xml_attribute_text.h"

#include <array>
#include <cstdint>
#include <utility>

namespace thermal {

namespace {

constexpr char32_t replacement = 0xFFFD;

// The characters Windows-1252 places at 0x80..0x9F; 0 where it has none.
constexpr std::array<char32_t, 32> windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// One character from the front of `text`; malformed sequences give U+FFFD
// and use up one byte.
char32_t takeCharacter(std::string_view& text)
{
    const auto lead = uint8_t(text[0]);
    // The lead byte gives the sequence length: 0xE2 matches 1110xxxx and gives 3. A stray
    // continuation byte, or 0xF8 and above, gives 0.
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || size_t(length) > text.size()) {
        text.remove_prefix(1);
        return replacement;
    }
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = uint8_t(text[size_t(i)]);
        if ((next & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return replacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values past
    // U+10FFFF and surrogates.
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        // Only one byte is dropped, so the bytes after a bad lead are tried again as characters of
        // their own.
        text.remove_prefix(1);
        return replacement;
    }
    text.remove_prefix(size_t(length));
    return code;
}

bool allowedInXml(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code != 0xFFFE && code != 0xFFFF);
}

// Decimal form: U+4E2D gives "&#20013;".
std::string reference(char32_t code) { return "&#" + std::to_string(uint32_t(code)) + ";"; }

// The bytes one character is written as.
std::string encode(char32_t code)
{
    switch (code) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    // Written plainly, these would turn into spaces when the attribute is read.
    case '\t':
    case '\n':
    case '\r': return reference(code);
    default: break;
    }
    if (!allowedInXml(code))
        return reference(replacement);
    // Windows-1252 uses the code point itself as the byte below 0x80 and from 0xA0 to 0xFF. Other
    // code points go to the table search.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return std::string(1, char(code));
    // A match at index i is written as byte 0x80 + i. The zero entries never match, because U+0000
    // has already become a replacement reference above.
    for (size_t i = 0; i < windows1252High.size(); ++i)
        if (windows1252High[i] == code)
            return std::string(1, char(0x80 + i));
    return reference(code);
}

} // namespace

std::string windows1252AttributeText(std::string_view utf8, size_t limit)
{
    std::string text;
    while (!utf8.empty()) {
        const std::string piece = encode(takeCharacter(utf8));
        // The first piece that does not fit ends the text, even if shorter ones follow. With limit
        // 10, eight letters then "&" (five bytes as "&amp;") give 8 bytes.
        if (text.size() + piece.size() > limit)
            break;
        text += piece;
    }
    return text;
}

} // namespace thermal
