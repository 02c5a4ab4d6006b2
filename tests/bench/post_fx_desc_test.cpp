// The effect file reader over small files: what each element gives, and that
// hostile files read as (partly) empty without a crash or a hang.
#include "bench/post_fx_desc.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class EffectFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QTemporaryDir dir;
};

std::string textures(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<texture filename=\"t" + std::to_string(i) + ".png\" uniform_sampler_name=\"s" + std::to_string(i) +
               "\"/>";
    return out;
}

} // namespace

TEST(PostFxDesc, StartsEmptyWithTheDefaultSamplerNames)
{
    const PostFxDesc desc;
    EXPECT_EQ(desc.textureCount, 0);
    EXPECT_EQ(desc.shape, FurShape::Torus);
    EXPECT_EQ(desc.textures[0].samplerName, "fxTexture1");
    EXPECT_EQ(desc.textures[31].samplerName, "fxTexture32");
    EXPECT_EQ(desc.textures[0].texture, nullptr);
}

TEST_F(EffectFiles, ElementsAndTheirOutcomes)
{
    struct Case {
        const char* what;
        std::string xml;
        bool complete;
        std::string vertex, pixel;
        FurShape shape;
        int textureCount;
    };
    const Case cases[] = {
        {"a whole effect, nested anywhere",
         "<effect><post_processing shape=\"cube\"><stage><vertex_shader><![CDATA[V]]></vertex_shader></stage>"
         "<pixel_shader><![CDATA[P]]></pixel_shader></post_processing></effect>",
         true, "V", "P", FurShape::Cube, 0},
        {"only a vertex shader: shape and textures still read",
         "<post_processing shape=\"cube\"><texture filename=\"a.png\"/><vertex_shader><![CDATA[V]]></vertex_shader>"
         "</post_processing>",
         false, "V", "", FurShape::Cube, 1},
        {"capitalised cube keeps the torus", "<post_processing shape=\"Cube\"/>", false, "", "", FurShape::Torus, 0},
        {"cube then torus: the last match counts",
         "<post_processing shape=\"cube\"/><post_processing shape=\"torus\"/>", false, "", "", FurShape::Torus, 0},
        {"unknown shape, no shape attribute", "<post_processing shape=\"sphere\"/><post_processing/>", false, "", "",
         FurShape::Torus, 0},
        {"a later section replaces an earlier one",
         "<vertex_shader><![CDATA[V1]]><![CDATA[V2]]></vertex_shader><pixel_shader><![CDATA[P1]]></pixel_shader>"
         "<pixel_shader><![CDATA[P2]]></pixel_shader>",
         true, "V2", "P2", FurShape::Torus, 0},
        {"other elements leave the current section as it was",
         "<vertex_shader/><texture/><post_processing/><other><![CDATA[V]]></other><pixel_shader/><x><![CDATA[P]]></x>",
         true, "V", "P", FurShape::Torus, 1},
        {"CDATA before any shader element counts for none",
         "<![CDATA[lost]]><root><![CDATA[lost]]><pixel_shader><![CDATA[P]]></pixel_shader></root>", false, "", "P",
         FurShape::Torus, 0},
        {"text and comments are not shader text",
         "<vertex_shader>plain text<!-- <![CDATA[no]]> --></vertex_shader><pixel_shader><![CDATA[P]]></pixel_shader>",
         false, "", "P", FurShape::Torus, 0},
        {"32 textures are taken, the 33rd is ignored", textures(33), false, "", "", FurShape::Torus, 32},
        {"element names are case-sensitive",
         "<Vertex_Shader><![CDATA[V]]></Vertex_Shader><PIXEL_SHADER><![CDATA[P]]></PIXEL_SHADER><Texture/>", false,
         "", "", FurShape::Torus, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostFxDesc desc;
        EXPECT_EQ(readPostFxDesc(write("case" + std::to_string(n++) + ".xml", c.xml).c_str(), desc), c.complete);
        EXPECT_EQ(desc.vertexShaderText, c.vertex);
        EXPECT_EQ(desc.pixelShaderText, c.pixel);
        EXPECT_EQ(desc.shape, c.shape);
        EXPECT_EQ(desc.textureCount, c.textureCount);
    }
}

TEST_F(EffectFiles, TextureEntriesKeepTheirPositionAndDefaults)
{
    PostFxDesc desc;
    readPostFxDesc(write("t.xml", "<texture filename=\"noise.png\" uniform_sampler_name=\"noise\"/>"
                                  "<texture uniform_sampler_name=\"nofile\"/>"
                                  "<texture filename=\"third.jpg\"/>" +
                                      textures(40))
                       .c_str(),
                   desc);
    ASSERT_EQ(desc.textureCount, 32);
    EXPECT_EQ(desc.textures[0].fileName, "noise.png");
    EXPECT_EQ(desc.textures[0].samplerName, "noise");
    EXPECT_EQ(desc.textures[1].fileName, ""); // counted all the same: the loading stops here
    EXPECT_EQ(desc.textures[1].samplerName, "nofile");
    EXPECT_EQ(desc.textures[2].fileName, "third.jpg");
    EXPECT_EQ(desc.textures[2].samplerName, "fxTexture3"); // its position, 1-based
    EXPECT_EQ(desc.textures[3].fileName, "t0.png");
    EXPECT_EQ(desc.textures[31].fileName, "t28.png");
    EXPECT_EQ(desc.textures[31].samplerName, "s28");
}

TEST_F(EffectFiles, ReadingAddsToWhatIsThere)
{
    PostFxDesc desc;
    readPostFxDesc(write("a.xml", "<post_processing shape=\"cube\"/><texture filename=\"a.png\"/>").c_str(), desc);
    EXPECT_FALSE(readPostFxDesc(write("b.xml", "<texture filename=\"b.png\"/>").c_str(), desc));
    EXPECT_EQ(desc.shape, FurShape::Cube);
    EXPECT_EQ(desc.textureCount, 2);
    EXPECT_EQ(desc.textures[1].fileName, "b.png");
}

TEST_F(EffectFiles, MegabytesOfShaderTextAreReadWhole)
{
    const std::string big(4 * 1024 * 1024, 'x');
    PostFxDesc desc;
    EXPECT_TRUE(readPostFxDesc(
        write("big.xml", "<vertex_shader><![CDATA[" + big + "]]></vertex_shader><pixel_shader><![CDATA[P]]>"
                         "</pixel_shader>")
            .c_str(),
        desc));
    EXPECT_EQ(desc.vertexShaderText.size(), big.size());
}

// Files that are not effect files at all: each reads as nothing (or as the
// part that could be read) and the reader returns.
TEST_F(EffectFiles, HostileFilesNeverCrashOrHang)
{
    // What comes before the damage still counts; an unfinished CDATA
    // section or attribute gives nothing; entities are never expanded. Each
    // of these crashed irrXML or read past its buffer before the reader
    // guarded against it.
    const struct {
        const char* file;
        FurShape shape;
    } corpus[] = {
        {"truncated_cdata.xml", FurShape::Cube},   {"truncated_attribute.xml", FurShape::Cube},
        {"open_cdata.xml", FurShape::Cube},        {"open_comment.xml", FurShape::Torus},
        {"malformed.xml", FurShape::Torus},        {"binary.xml", FurShape::Torus},
        {"utf16_truncated.xml", FurShape::Torus},  {"entities.xml", FurShape::Torus},
        // irrXML would copy a negative length for these, or scan past a zero
        // byte: such files are not read at all, so their cube is not taken.
        {"short_declaration.xml", FurShape::Torus}, {"short_comment.xml", FurShape::Torus},
        {"short_cdata.xml", FurShape::Torus},       {"zero_byte.xml", FurShape::Torus},
    };
    const std::string folder = std::string(TUFTRUN_SOURCE_DIR) + "/tests/bench/hostile_effects/";
    for (const auto& c : corpus) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(std::filesystem::exists(folder + c.file));
        PostFxDesc desc;
        EXPECT_FALSE(readPostFxDesc((folder + c.file).c_str(), desc));
        EXPECT_EQ(desc.vertexShaderText, "");
        EXPECT_EQ(desc.pixelShaderText, "");
        EXPECT_EQ(desc.shape, c.shape);
        EXPECT_EQ(desc.textureCount, 0);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
              std::ptrdiff_t(std::size(corpus))); // every file of the corpus is in the table

    // Missing, a directory, empty.
    for (const std::string& path : {dir.filePath("missing.xml").toStdString(), dir.path().toStdString(),
                                    write("empty.xml", "")}) {
        SCOPED_TRACE(path);
        PostFxDesc desc;
        EXPECT_FALSE(readPostFxDesc(path.c_str(), desc));
        EXPECT_EQ(desc.textureCount, 0);
    }

    // A fifo with no writer would block a plain read for ever.
    const std::string fifo = dir.filePath("fifo.xml").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PostFxDesc fromFifo;
    EXPECT_FALSE(readPostFxDesc(fifo.c_str(), fromFifo));

    // Above the size limit: not read at all, even though it starts as a
    // valid effect. At the limit it is read.
    const std::string start = "<post_processing shape=\"cube\"/>";
    const std::string huge = write("huge.xml", start + std::string(size_t(postFxMaxFileBytes) + 1 - start.size(), ' '));
    PostFxDesc fromHuge;
    EXPECT_FALSE(readPostFxDesc(huge.c_str(), fromHuge));
    EXPECT_EQ(fromHuge.shape, FurShape::Torus);
    ASSERT_EQ(truncate(huge.c_str(), postFxMaxFileBytes), 0);
    PostFxDesc atLimit;
    readPostFxDesc(huge.c_str(), atLimit);
    EXPECT_EQ(atLimit.shape, FurShape::Cube);
}

// Markup openings that never close, a megabyte of them: the reader's own
// checks once rescanned the rest of the file from every opening, which took
// many minutes here; the whole read now takes milliseconds.
TEST_F(EffectFiles, EndlessOpeningsAreReadInOnePass)
{
    const std::string start = "<post_processing shape=\"cube\"/>";
    const struct {
        const char* name;
        const char* opening;
        FurShape shape;
    } cases[] = {
        // Taken as one CDATA section that never ends: the cube before it counts.
        {"cdata_openings.xml", "<![", FurShape::Cube},
        // Declarations whose last one is too short to measure: not read at all.
        {"declaration_openings.xml", "<!", FurShape::Torus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = start;
        while (text.size() < 1024 * 1024)
            text += c.opening;
        PostFxDesc desc;
        EXPECT_FALSE(readPostFxDesc(write(c.name, text).c_str(), desc));
        EXPECT_EQ(desc.vertexShaderText, "");
        EXPECT_EQ(desc.pixelShaderText, "");
        EXPECT_EQ(desc.shape, c.shape);
    }
}
