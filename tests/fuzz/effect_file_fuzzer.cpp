// The post-processing effect file: any bytes in the file the program reads
// from the current directory.
#include "bench/post_fx_desc.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file for the whole session, rewritten for every input. It is unlinked
// at once and read through /proc/self/fd, so that no file is left behind
// however the session ends (libFuzzer leaves with _Exit).
struct EffectFile {
    int fd = -1;
    std::string path;
};

const EffectFile& effectFile()
{
    static const EffectFile file = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tuftrun-effect-XXXXXX";
        EffectFile made;
        made.fd = mkstemp(pattern.data());
        fuzzRequire(made.fd >= 0, "a temporary effect file can be made");
        unlink(pattern.c_str());
        made.path = "/proc/self/fd/" + std::to_string(made.fd);
        return made;
    }();
    return file;
}

const char* effectPath() { return effectFile().path.c_str(); }

void writeEffect(const void* data, size_t size)
{
    const int fd = effectFile().fd;
    fuzzRequire(ftruncate(fd, 0) == 0, "the temporary effect file can be emptied");
    fuzzRequire(size == 0 || pwrite(fd, data, size, 0) == ssize_t(size), "the whole input is written");
}

void checkDescription(bool read, const PostFxDesc& desc)
{
    fuzzRequire(read == (!desc.vertexShaderText.empty() && !desc.pixelShaderText.empty()),
                "read exactly when both shader texts are there");
    fuzzRequire(desc.textureCount >= 0 && desc.textureCount <= PostFxDesc::maxTextures, "at most 32 textures");
    fuzzRequire(desc.shape == FurShape::Torus || desc.shape == FurShape::Cube, "the shape is torus or cube");
    for (int i = desc.textureCount; i < PostFxDesc::maxTextures; ++i) {
        const PostFxTexture& unused = desc.textures[size_t(i)];
        fuzzRequire(unused.fileName.empty() && unused.samplerName == "fxTexture" + std::to_string(i + 1),
                    "the textures past the count keep their defaults");
    }
}

// Shader text that a well-formed effect file carries in its CDATA sections:
// any printable text and line breaks without the "]]>" that ends a section.
// Nor "<!", which no GLSL expression holds: the reader refuses a file whose
// "<!" it cannot measure, wherever it stands.
std::string shaderTextFrom(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (!((c >= 0x20 && c < 0x7f) || c == '\n' || c == '\t'))
            continue;
        const size_t n = text.size();
        if ((c == '>' && n >= 2 && text[n - 1] == ']' && text[n - 2] == ']') || (c == '!' && n >= 1 && text[n - 1] == '<'))
            continue;
        text += c;
    }
    return text;
}

void checkWellFormedRoundTrip(const uint8_t* data, size_t size)
{
    const size_t half = size / 2;
    const std::string vertex = shaderTextFrom(data, half);
    const std::string pixel = shaderTextFrom(data + half, size - half);
    if (vertex.empty() || pixel.empty())
        return;
    const std::string file = "<?xml version=\"1.0\"?>\n<post_processing shape=\"cube\">\n"
                             "<texture filename=\"noise.png\" uniform_sampler_name=\"noiseMap\"/>\n"
                             "<vertex_shader><![CDATA[" + vertex + "]]></vertex_shader>\n"
                             "<pixel_shader><![CDATA[" + pixel + "]]></pixel_shader>\n</post_processing>\n";
    writeEffect(file.data(), file.size());
    PostFxDesc desc;
    const bool read = readPostFxDesc(effectPath(), desc);
    checkDescription(read, desc);
    fuzzRequire(read && desc.vertexShaderText == vertex && desc.pixelShaderText == pixel,
                "shader texts in CDATA read back exactly");
    fuzzRequire(desc.shape == FurShape::Cube && desc.textureCount == 1 && desc.textures[0].fileName == "noise.png" &&
                    desc.textures[0].samplerName == "noiseMap",
                "the shape and texture of a well-formed file read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeEffect(data, size);
    PostFxDesc desc;
    checkDescription(readPostFxDesc(effectPath(), desc), desc);
    checkWellFormedRoundTrip(data, size);
    return 0;
}
