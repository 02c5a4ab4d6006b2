// Screenshot numbering and placing, with a stand-in for the engine's JPEG
// writer: which name a picture gets, that no existing file is ever touched,
// and that a failed write leaves nothing behind.
#include "bench/screenshot_taker.h"
#include "tests/support/child_process.h"
#include "tests/support/text_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using testsupport::filesIn;
using testsupport::writeFile;

// The writer the engine stands for: puts `text` in the file it is given.
std::function<bool(const char*)> writes(const std::string& text)
{
    return [text](const char* path) {
        writeFile(path, text);
        return true;
    };
}

class Screenshots : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};

} // namespace

TEST(ScreenshotNames, SixDigitsAtLeastInTheCurrentDirectory)
{
    const ScreenshotTaker current;
    EXPECT_EQ(current.fileName(0), "./tuftrun_000000.jpg");
    EXPECT_EQ(current.fileName(42), "./tuftrun_000042.jpg");
    EXPECT_EQ(current.fileName(999999), "./tuftrun_999999.jpg");
    EXPECT_EQ(current.fileName(1000000), "./tuftrun_1000000.jpg");
    EXPECT_EQ(current.fileName(4294967295u), "./tuftrun_4294967295.jpg");
}

TEST_F(Screenshots, FreshDirectoryCountsFromZero)
{
    ScreenshotTaker shots(dir.path().toStdString());
    EXPECT_EQ(shots.save(writes("first")), path("tuftrun_000000.jpg"));
    EXPECT_EQ(shots.save(writes("second")), path("tuftrun_000001.jpg"));
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000000.jpg")), "first");
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000001.jpg")), "second");
    EXPECT_EQ(filesIn(dir.path().toStdString()), (std::set<std::string>{"tuftrun_000000.jpg", "tuftrun_000001.jpg"}));
}

TEST_F(Screenshots, ExistingFilesAreSkippedAndNeverTouched)
{
    writeFile(path("tuftrun_000000.jpg"), "earlier run 0");
    writeFile(path("tuftrun_000001.jpg"), "earlier run 1");
    // One that cannot even be read by its owner.
    writeFile(path("tuftrun_000003.jpg"), "unreadable");
    std::filesystem::permissions(path("tuftrun_000003.jpg"), std::filesystem::perms::none);
    ScreenshotTaker shots(dir.path().toStdString());
    EXPECT_EQ(shots.save(writes("new")), path("tuftrun_000002.jpg"));
    EXPECT_EQ(shots.save(writes("newer")), path("tuftrun_000004.jpg"));
    EXPECT_EQ(shots.counter(), 5u);
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000000.jpg")), "earlier run 0");
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000001.jpg")), "earlier run 1");
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000003.jpg")), "unreadable");
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000002.jpg")), "new");
}

TEST_F(Screenshots, AboveSixDigitsTheNameGrows)
{
    writeFile(path("tuftrun_999999.jpg"), "kept");
    ScreenshotTaker shots(dir.path().toStdString(), 999999);
    EXPECT_EQ(shots.save(writes("picture")), path("tuftrun_1000000.jpg"));
    EXPECT_EQ(testsupport::readFile(path("tuftrun_999999.jpg")), "kept");
}

// A file that appears under the chosen number while the picture is being
// written (another program, another run) is not replaced: the picture takes
// the next number.
TEST_F(Screenshots, AFileMadeDuringTheWriteIsNotReplaced)
{
    ScreenshotTaker shots(dir.path().toStdString());
    const std::string saved = shots.save([&](const char* temporary) {
        writeFile(path("tuftrun_000000.jpg"), "someone else's");
        writeFile(temporary, "ours");
        return true;
    });
    EXPECT_EQ(saved, path("tuftrun_000001.jpg"));
    EXPECT_EQ(testsupport::readFile(path("tuftrun_000000.jpg")), "someone else's");
    EXPECT_EQ(testsupport::readFile(saved), "ours");
}

// A full disk (the writer fails half-way) or a directory that cannot be
// written: no picture, no half-written file under any name, no temporary
// file left; the counter moves on and the next picture still works.
TEST_F(Screenshots, FailedWritesLeaveNothingBehind)
{
    ScreenshotTaker shots(dir.path().toStdString());
    EXPECT_EQ(shots.save([](const char* temporary) {
        writeFile(temporary, "half a pict");
        return false;
    }),
              "");
    EXPECT_EQ(shots.counter(), 1u);
    EXPECT_TRUE(filesIn(dir.path().toStdString()).empty());
    EXPECT_EQ(shots.save(writes("whole")), path("tuftrun_000001.jpg"));

    ScreenshotTaker nowhere(path("no/such/directory"));
    bool called = false;
    EXPECT_EQ(nowhere.save([&](const char*) { return called = true; }), "");
    EXPECT_FALSE(called);
    EXPECT_EQ(nowhere.counter(), 1u);
}

TEST(ScreenshotRequests, OnePicturePerFrameAndNoPressLost)
{
    ScreenshotTaker shots;
    EXPECT_FALSE(shots.takeRequest());
    // Key repeat before the frame: one picture.
    shots.request();
    shots.request();
    shots.request();
    EXPECT_TRUE(shots.takeRequest());
    EXPECT_FALSE(shots.takeRequest());
    // A press while the picture is written is kept for the next frame.
    shots.request();
    ASSERT_TRUE(shots.takeRequest());
    shots.request(); // arrives during the write
    EXPECT_TRUE(shots.takeRequest());
    // Without a camera (no scene) the request waits and nothing is written.
    shots.request();
    shots.prepare(nullptr);
    shots.take(nullptr);
    EXPECT_EQ(shots.counter(), 0u);
    EXPECT_TRUE(shots.takeRequest());
}
