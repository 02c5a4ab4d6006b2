// The swap interval the driver applied, as a fake reports it: anything but 0
// is said on the terminal and in the trace log; 0 and an unknown interval
// only go to the trace log.
#include "bench/vertical_sync_check.h"
#include "engine/ov_swap_interval.h"
#include "engine/ov_trace_mgr.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Orvane_nsp;

namespace {

// Stands in for the driver query, so each case can pick the applied interval,
// ovSwapIntervalUnknown included, without a graphics context.
class FakeSwapInterval final : public ovSwapIntervalReader {
public:
    explicit FakeSwapInterval(int interval) : interval_(interval) {}
    int appliedSwapInterval() const override { return interval_; }

private:
    int interval_;
};

std::string contents(FILE* file)
{
    std::string text;
    // The check's output leaves the stream positioned at its end; without the rewind the first
    // fgetc would meet EOF and every case would read back empty text.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    return text;
}

} // namespace

TEST(VerticalSyncCheck, WarnsOnTheTerminalAndInTheTraceWhenTheIntervalIsNotZero)
{
    const std::string dir = testsupport::makeTempDir("tuftrun-vsync");
    ASSERT_FALSE(dir.empty());
    ovTraceMgr* trace = ovTraceMgr::getInstance();
    trace->setTraceLevel(OV_TRACE_LEVEL::Info);
    // Pinned verbatim here because the cases below compare the terminal text to it exactly, plus
    // one newline.
    const std::string warning = verticalSyncStillOnText;
    EXPECT_EQ(warning, "Vertical sync could not be turned off: results may be capped by the display's refresh rate");

    const struct {
        int interval;
        const char* traced;
        bool warns;
    } cases[] = {
        {0, "swap interval 0 applied", false},
        {1, "swap interval 1 applied", true},
        {2, "swap interval 2 applied", true},
        {ovSwapIntervalUnknown, "swap interval unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // One trace file per interval keeps lines left by one case from satisfying the next case's
        // search.
        const std::string traceFile = dir + "/trace" + std::to_string(c.interval) + ".log";
        trace->setFileName(traceFile);
        // A temporary file plays the terminal, so what the check prints can be read back in full.
        FILE* terminal = std::tmpfile();
        ASSERT_NE(terminal, nullptr);
        EXPECT_EQ(checkVerticalSyncOff(FakeSwapInterval(c.interval), terminal), c.interval);
        const std::string said = contents(terminal);
        std::fclose(terminal);
        const std::string traced = testsupport::readFile(traceFile);
        EXPECT_NE(traced.find(c.traced), std::string::npos) << traced;
        if (c.warns) {
            EXPECT_EQ(said, warning + "\n");
            EXPECT_NE(traced.find(warning), std::string::npos) << traced;
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(traced.find("Vertical sync"), std::string::npos) << traced;
        }
    }
    // The trace manager is shared by the whole process, so it is pointed back at its default file
    // before the temporary one is left behind.
    trace->setFileName(ovTraceMgr::defaultFileName);
}
