// The temperature log on a disk that refuses it: a full file system (the
// log's name points at /dev/full), a folder that cannot exist, and a
// read-only file system holding the log of an earlier run. The writer never
// crashes or blocks the samples that follow, and an earlier log keeps its
// bytes.
#include "tests/support/child_process.h"
#include "tests/support/scratch_mount.h"
#include "thermal/temperature_log_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using thermal::TemperatureLogWriter;

namespace {

class TemperatureLogDiskFault : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir = testsupport::makeTempDir("templog-fault");
};

// A run's worth of calls; none may crash, and afterwards the writer is shut.
void writeARun(TemperatureLogWriter& log)
{
    for (int second = 0; second < 100; ++second)
        log.writeSample(60.0f + float(second % 7), float(second));
    log.closeNow();
    log.close();
    EXPECT_FALSE(log.isOpen());
}

} // namespace

TEST_F(TemperatureLogDiskFault, FullFileSystem)
{
    const std::string path = dir + "/gpu-temperature.xml";
    std::filesystem::create_symlink("/dev/full", path);
    TemperatureLogWriter log;
    log.open(path, "Card");
    // The header could not be written: nothing more is tried.
    EXPECT_FALSE(log.isOpen());
    writeARun(log);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST_F(TemperatureLogDiskFault, FolderThatCannotExist)
{
    const std::string notAFolder = dir + "/plain-file";
    std::ofstream(notAFolder) << "kept";
    TemperatureLogWriter log;
    EXPECT_FALSE(log.open(notAFolder + "/gpu-temperature.xml", "Card"));
    writeARun(log);
    EXPECT_EQ(testsupport::readFile(notAFolder), "kept");
}

TEST_F(TemperatureLogDiskFault, ReadOnlyFileSystemKeepsTheEarlierLog)
{
    testsupport::ScratchMount mount(dir, 64 * 1024);
    if (!mount.available())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.why();
    const std::string path = mount.path() + "/gpu-temperature.xml";
    {
        TemperatureLogWriter earlier;
        ASSERT_TRUE(earlier.open(path, "Earlier card"));
        earlier.writeSample(55.0f, 0.0f);
    }
    const std::string before = testsupport::readFile(path);
    ASSERT_NE(before.find("</gpuTemperature>"), std::string::npos);
    ASSERT_TRUE(mount.makeReadOnly());
    TemperatureLogWriter log;
    EXPECT_FALSE(log.open(path, "Card"));
    writeARun(log);
    EXPECT_EQ(testsupport::readFile(path), before);
}

// The disk fills up during the run: the lines written before stay whole, and
// the writer stops at the first line that does not fit instead of writing
// after a gap.
TEST_F(TemperatureLogDiskFault, FileSystemFillingUpDuringTheRun)
{
    testsupport::ScratchMount mount(dir, 16 * 1024);
    if (!mount.available())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.why();
    const std::string path = mount.path() + "/gpu-temperature.xml";
    TemperatureLogWriter log;
    ASSERT_TRUE(log.open(path, "Card"));
    log.writeSample(50.0f, 0.0f);
    const std::string before = testsupport::readFile(path);
    mount.fill();
    // More than the page the file already has: the writes must fail.
    for (int second = 1; second < 200; ++second)
        log.writeSample(50.0f, float(second));
    EXPECT_FALSE(log.isOpen());
    log.close();
    const std::string after = testsupport::readFile(path);
    EXPECT_EQ(after.substr(0, before.size()), before);
    // Whatever reached the disk ends at a line's end.
    EXPECT_EQ(after.substr(after.size() - 2), "\r\n") << after.substr(after.size() - 60);
}
