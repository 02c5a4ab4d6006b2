// Pictures on a disk that refuses them, written by the engine's own JPEG
// writer: a read-only file system holding pictures of an earlier run, and a
// file system that is full. No picture is half-written under a final name,
// no temporary file is left behind, earlier pictures keep their bytes, and
// the next picture goes on once there is room again.
#include "bench/screenshot_taker.h"
#include "engine/ov_screen_capture.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_mount.h"
#include "tests/support/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// A picture big enough (noise does not compress) not to fit in the page a
// full file system may still have.
std::function<bool(const char*)> jpegWriter()
{
    return [](const char* path) {
        constexpr int side = 128;
        std::vector<uint8_t> rgba(size_t(side) * side * 4);
        uint32_t seed = 12345;
        for (auto& byte : rgba) {
            seed = seed * 1664525u + 1013904223u;
            byte = uint8_t(seed >> 24);
        }
        return Orvane_nsp::ovWriteJpeg(path, side, side, rgba, 95);
    };
}

class ScreenshotDiskFault : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir = testsupport::makeTempDir("screenshot-fault");
};

} // namespace

TEST_F(ScreenshotDiskFault, ReadOnlyFileSystemKeepsEarlierPictures)
{
    testsupport::ScratchMount mount(dir, 256 * 1024);
    if (!mount.available())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.why();
    ScreenshotTaker earlier(mount.path());
    const std::string first = earlier.save(jpegWriter());
    ASSERT_FALSE(first.empty());
    const std::string before = testsupport::readFile(first);
    ASSERT_TRUE(mount.makeReadOnly());

    ScreenshotTaker shots(mount.path());
    EXPECT_EQ(shots.save(jpegWriter()), "");
    EXPECT_EQ(shots.save(jpegWriter()), "");
    EXPECT_EQ(shots.counter(), 2u);
    EXPECT_EQ(testsupport::readFile(first), before);
    EXPECT_EQ(testsupport::filesIn(mount.path()), (std::set<std::string>{"tuftrun_000000.jpg"}));
}

TEST_F(ScreenshotDiskFault, FullFileSystemLeavesNoPartialPicture)
{
    testsupport::ScratchMount mount(dir, 256 * 1024);
    if (!mount.available())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.why();
    ScreenshotTaker shots(mount.path());
    const std::string first = shots.save(jpegWriter());
    ASSERT_FALSE(first.empty());
    const std::string before = testsupport::readFile(first);
    mount.fill();

    EXPECT_EQ(shots.save(jpegWriter()), "");
    EXPECT_EQ(testsupport::readFile(first), before);
    EXPECT_EQ(testsupport::filesIn(mount.path()), (std::set<std::string>{".filler", "tuftrun_000000.jpg"}));

    // Room again: the next picture is whole.
    std::filesystem::remove(mount.path() + "/.filler");
    const std::string next = shots.save(jpegWriter());
    EXPECT_EQ(next, shots.fileName(2));
    EXPECT_EQ(testsupport::readFile(next), before);
}
