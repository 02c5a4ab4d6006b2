#include "bench/post_fx_desc.h"

#include <irrlicht/irrXML.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

PostFxDesc::PostFxDesc()
{
    for (int i = 0; i < maxTextures; ++i)
        textures[size_t(i)].samplerName = "fxTexture" + std::to_string(i + 1);
}

namespace {

// The file's bytes, read here rather than by irrXML: opened without blocking
// (a fifo or device never stalls the run) and only when it is a regular file
// of bounded size.
bool readEffectFile(const char* fileName, std::vector<char>& bytes)
{
    if (!fileName)
        return false;
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= postFxMaxFileBytes;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // shrunk while read: keep what is there
            got += size_t(n);
        }
        bytes.resize(got);
    }
    close(fd);
    return ok;
}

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

} // namespace

bool readPostFxDesc(const char* fileName, PostFxDesc& desc)
{
    std::vector<char> bytes;
    if (readEffectFile(fileName, bytes) && !bytes.empty()) {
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
