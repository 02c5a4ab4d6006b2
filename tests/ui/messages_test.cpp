/*
 * Checks the message helpers through a recorder that captures each box instead of showing it. It
 * covers printf-style formatting, the kind and shared caption of each box, the cut of long texts,
 * line-break conversion, and openInShell returning 0 for a null or empty target.
 */
#include "ui/messages.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Messages, KindCaptionAndFormatting)
{
    testsupport::MessageRecorder recorder;
    showInfo("%s v%d", "Tuftrun", 1);
    showWarning("warn %d", 2);
    showError("error");
    ASSERT_EQ(recorder.boxes().size(), 3u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(recorder.boxes()[0].text, "Tuftrun v1");
    EXPECT_EQ(recorder.boxes()[1].kind, platform::MessageKind::Warning);
    EXPECT_EQ(recorder.boxes()[2].kind, platform::MessageKind::Error);
    for (const auto& box : recorder.boxes())
        EXPECT_EQ(box.caption, "Orvane Tuftrun");
}

TEST(Messages, LongTextsAreCutAt4095Characters)
{
    testsupport::MessageRecorder recorder;
    const std::string huge(10000, 'x');
    // 10000 x's plus "tail" format far past the limit, so the box keeps only the first 4095 x's
    // and the tail is lost entirely.
    showError("%s%s", huge.c_str(), "tail");
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].text, std::string(4095, 'x'));
}

TEST(Messages, LineBreaksBecomePlainNewlines)
{
    EXPECT_EQ(platform::plainLineBreaks("a\n\rb\n\r\n\rc"), "a\nb\n\nc");
    EXPECT_EQ(platform::plainLineBreaks("no breaks"), "no breaks");
    EXPECT_EQ(platform::plainLineBreaks("end\n"), "end\n");
}

TEST(Messages, OpenInShellIgnoresEmptyTargets)
{
    EXPECT_EQ(openInShell(nullptr), 0);
    EXPECT_EQ(openInShell(""), 0);
}

} // namespace
