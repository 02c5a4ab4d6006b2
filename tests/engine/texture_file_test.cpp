// Picture files for textures are the user's files: anything but a regular
// file of bounded size is skipped like a missing one, and none of them may
// hold the caller up (a fifo blocks a plain open until a writer comes).
#include "engine/orvane.h"
#include "tests/support/child_process.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Orvane_nsp;

namespace {

// A small picture, then `size` bytes in all (zeros after the picture, which
// the decoder ignores): the file size alone decides.
std::string pictureOfSize(const std::string& path, off_t size)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    if (!picture.save(QString::fromStdString(path), "PNG") || truncate(path.c_str(), size) != 0)
        return {};
    return path;
}

} // namespace

TEST(EngineTextureFile, OnlyRegularFilesUpToTheLimitAreReadAndNothingBlocks)
{
    const std::string dir = testsupport::makeTempDir("tuftrun-texture-file");
    ASSERT_FALSE(dir.empty());
    const off_t limit = off_t(ovTextureMgr::maxPictureFileBytes);
    const std::string fifo = dir + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string small = pictureOfSize(dir + "/small.png", 200);
    const std::string atLimit = pictureOfSize(dir + "/at-limit.png", limit);
    const std::string tooLarge = pictureOfSize(dir + "/too-large.png", limit + 1);
    ASSERT_FALSE(small.empty() || atLimit.empty() || tooLarge.empty());

    const struct {
        std::string path;
        bool loads;
    } cases[] = {
        {small, true},    {atLimit, true},        {tooLarge, false},   {fifo, false},
        {dir, false},     {dir + "/missing.png", false}, {"/dev/zero", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto loading = std::async(std::launch::async,
                                  [&] { return ovTextureMgr::getInstance()->createTexture2D(c.path.c_str()); });
        if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Stuck in open on the fifo: a writer that comes and goes lets
            // the open return and the read end, so the test fails instead of
            // hanging.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
            loading.wait();
            ADD_FAILURE() << "the picture file held the caller up";
            continue;
        }
        ovTexture* texture = loading.get();
        EXPECT_EQ(texture != nullptr, c.loads);
        if (texture) {
            EXPECT_EQ(texture->getWidth(), 4);
            EXPECT_EQ(texture->getHeight(), 2);
        }
    }
}
