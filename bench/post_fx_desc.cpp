#include "bench/post_fx_desc.h"

#include "platform/regular_file.h"

#include <irrlicht/irrXML.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <vector>

PostFxDesc::PostFxDesc()
{
    for (int i = 0; i < maxTextures; ++i)
        textures[size_t(i)].samplerName = "fxTexture" + std::to_string(i + 1);
}

namespace {

// Hands the bytes to irrXML as if they were the file.
class MemoryFile final : public irr::io::IFileReadCallBack {
public:
    explicit MemoryFile(const std::vector<char>& bytes) : bytes_(bytes) {}
    int read(void* buffer, int sizeToRead) override
    {
        if (sizeToRead <= 0)
            return 0;
        const size_t n = std::min(size_t(sizeToRead), bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return int(n);
    }
    long getSize() const override { return long(bytes_.size()); }

private:
    const std::vector<char>& bytes_;
    size_t position_ = 0;
};

// irrXML scans for the end of a comment, tag or declaration without looking
// for the end of its buffer, so an unterminated one makes it read past the
// end (a comment "<!--" left open crashes it). Ending the bytes with a space
// and more '>' than there are '<' stops every such scan inside our bytes; in
// a well-formed file the addition is only text after the last element, which
// is ignored. Files in UTF-16 or UTF-32 (by their byte-order mark) would be
// converted, which would undo that, and files with zero bytes are not text:
// effect files are plain text, and those read as empty. So do files with a
// declaration irrXML would mis-measure (see below).
bool guardForReader(std::vector<char>& bytes)
{
    const auto starts = [&](std::initializer_list<unsigned char> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin(),
                                                          [](unsigned char m, char b) { return m == (unsigned char)b; });
    };
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF}) || starts({0x00, 0x00, 0xFE, 0xFF}))
        return false;
    // A zero byte ends irrXML's text but not all of its scans: not a text file.
    if (std::find(bytes.begin(), bytes.end(), '\0') != bytes.end())
        return false;
    const size_t opens = size_t(std::count(bytes.begin(), bytes.end(), '<'));
    bytes.push_back(' ');
    bytes.insert(bytes.end(), opens + 2, '>');
    // A "<!" that is not "<![" is skipped by irrXML as a comment up to the
    // '>' that balances it, and the comment's length is taken as that span
    // less five: a shorter span gives a negative length, which it copies.
    // A "<![" is taken as a CDATA section whose text starts nine bytes in,
    // whatever those bytes are, and ends before the first "]]>" from there:
    // a "]]>" overlapping the start gives a negative length too.
    // Both checks stay linear in the file's size: a file of nothing but "<!"
    // or "<![" must not keep the run from starting.
    const auto isCdataEnd = [&](size_t k) { return bytes[k] == '>' && bytes[k - 1] == ']' && bytes[k - 2] == ']'; };
    size_t cdataEnd = 0; // the first "]]>" ending at or after the latest section's text start; never moves back
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != '<' || bytes[i + 1] != '!')
            continue;
        if (bytes[i + 2] == '[') {
            cdataEnd = std::max(cdataEnd, i + 9);
            while (cdataEnd < bytes.size() && !isCdataEnd(cdataEnd))
                ++cdataEnd;
            if (cdataEnd < bytes.size() && cdataEnd < i + 11)
                return false;
            continue;
        }
        // Only a span shorter than six matters, so the balance is looked
        // for within the next four bytes.
        size_t j = i + 2;
        for (int depth = 1; j < bytes.size() && j < i + 6; ++j) {
            depth += bytes[j] == '<' ? 1 : bytes[j] == '>' ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (j < i + 6)
            return false;
    }
    bytes.insert(bytes.end(), 16, '\0');
    return true;
}

} // namespace

bool readPostFxDesc(const char* fileName, PostFxDesc& desc)
{
    // Read here rather than by irrXML, which would block on a fifo and take
    // a file of any size.
    std::vector<char> bytes;
    if (platform::readRegularFile(fileName, size_t(postFxMaxFileBytes), bytes) && !bytes.empty() &&
        guardForReader(bytes)) {
        MemoryFile file(bytes);
        std::unique_ptr<irr::io::IrrXMLReader> xml(irr::io::createIrrXMLReader(&file, false));
        enum class Section { None, Vertex, Pixel } section = Section::None;
        while (xml && xml->read()) {
            const irr::io::EXML_NODE type = xml->getNodeType();
            if (type == irr::io::EXN_ELEMENT) {
                const char* name = xml->getNodeName();
                if (!name)
                    continue;
                if (std::strcmp(name, "post_processing") == 0) {
                    if (const char* shape = xml->getAttributeValue("shape")) {
                        if (std::strncmp(shape, "torus", 63) == 0)
                            desc.shape = FurShape::Torus;
                        else if (std::strncmp(shape, "cube", 63) == 0)
                            desc.shape = FurShape::Cube;
                    }
                } else if (std::strcmp(name, "texture") == 0) {
                    if (desc.textureCount < PostFxDesc::maxTextures) {
                        PostFxTexture& entry = desc.textures[size_t(desc.textureCount)];
                        if (const char* file = xml->getAttributeValue("filename"))
                            entry.fileName = file;
                        if (const char* sampler = xml->getAttributeValue("uniform_sampler_name"))
                            entry.samplerName = sampler;
                        ++desc.textureCount;
                    }
                } else if (std::strcmp(name, "vertex_shader") == 0) {
                    section = Section::Vertex;
                } else if (std::strcmp(name, "pixel_shader") == 0) {
                    section = Section::Pixel;
                }
            } else if (type == irr::io::EXN_CDATA) {
                const char* text = xml->getNodeData();
                if (!text || !*text)
                    continue;
                if (section == Section::Vertex)
                    desc.vertexShaderText = text;
                else if (section == Section::Pixel)
                    desc.pixelShaderText = text;
            }
        }
    }
    return !desc.vertexShaderText.empty() && !desc.pixelShaderText.empty();
}
