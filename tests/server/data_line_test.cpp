/*
 * Tests parseDataLine, which reads a client's data line into a Submission or rejects it with a
 * DataLineError carrying a reason. A line needs exactly 22 "|"-separated values, with each number
 * in canonical form and in range. In the text fields, %20 is decoded and NULL reads as empty. The
 * helpers build the client's usual line and copies of it with one field replaced.
 */
#include "server/data_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A data line as the client builds it: the 22 values joined by "|".
std::vector<std::string> clientFields()
{
    // Positions are zero-based: index 1 is the score, 12 and 13 are the email and name, 18 is the
    // adapter address and 21 is the temperatures. The failure messages print index + 1.
    return {"0",        "5123",         "60",          "1",     "1280",           "1024",
            "4",        "1",            "4098",        "26591", "3000",           "1",
            "NULL",     "Red%20Fox",    "AMD%20Ryzen%205%203600%206-Core%20Processor",
            "Debian%20GNU/Linux%2012",  "llvmpipe%20LLVM%2015.0.6%20256%20bits",
            "4.5%20Mesa%2022.3.6",      "00-1A-2B-3C-4D-5E", "NULL", "NULL", "61_78"};
}

// Puts "|" only between fields, so the line has no leading or trailing separator.
std::string join(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "|" : "") + fields[i];
    return line;
}

// at() throws on a bad index instead of writing past the vector.
std::string withField(size_t index, const std::string& value)
{
    auto fields = clientFields();
    fields.at(index) = value;
    return join(fields);
}

} // namespace

TEST(DataLine, ReadsTheClientsLineIntoItsFields)
{
    auto parsed = parseDataLine(join(clientFields()));
    // gtest evaluates the streamed message only when the assertion fails, and only then does
    // parsed hold a DataLineError, so std::get does not throw here.
    ASSERT_TRUE(std::holds_alternative<Submission>(parsed)) << std::get<DataLineError>(parsed).reason;
    const auto& run = std::get<Submission>(parsed);
    EXPECT_EQ(run.score, 5123);
    EXPECT_EQ(run.runSeconds, 60);
    EXPECT_EQ(run.timeBased, 1);
    EXPECT_EQ(run.width, 1280);
    EXPECT_EQ(run.height, 1024);
    EXPECT_EQ(run.msaa, 4);
    EXPECT_EQ(run.fullscreen, 1);
    EXPECT_EQ(run.vendorId, 4098);
    EXPECT_EQ(run.deviceId, 26591);
    EXPECT_EQ(run.cpuMhz, 3000);
    EXPECT_EQ(run.activeGpus, 1);
    EXPECT_EQ(run.email, "") << "NULL stands for an empty entry";
    EXPECT_EQ(run.name, "Red Fox") << "%20 is the filter's blank";
    EXPECT_EQ(run.cpu, "AMD Ryzen 5 3600 6-Core Processor");
    EXPECT_EQ(run.os, "Debian GNU/Linux 12");
    EXPECT_EQ(run.renderer, "llvmpipe LLVM 15.0.6 256 bits");
    EXPECT_EQ(run.drivers, "4.5 Mesa 22.3.6");
    EXPECT_EQ(run.adapterAddress, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(run.gpuzId, "");
    EXPECT_EQ(run.cpuzId, "");
    // "61_78" is split at "_" into two integers.
    EXPECT_EQ(run.startTemperature, 61);
    EXPECT_EQ(run.endTemperature, 78);
}

// Each value is the accepted edge of its field, placed alone into an otherwise valid line.
TEST(DataLine, TakesTheEdgesOfEachRange)
{
    const std::vector<std::pair<size_t, std::string>> accepted = {
        {1, "0"},
        {1, "2147483647"},                       // the largest frame count the client can hold
        {8, "-1"},                               // unknown vendor id (software renderer)
        {9, "-1"},
        {6, "0"},                                // windowed
        {12, "a.b-c@example.org"},               // the filter keeps @ . -
        {13, std::string(63, 'n')},              // the longest name the dialog sends
        {13, "%20%20"},                          // a name of blanks only
        {14, std::string(127, 'c')},
        {18, "00-00-00-00-00-00"},               // the client's stand-in without an adapter
        {18, "0A"},                              // one byte
        {18, "01-23-45-67-89-ab-cd-ef"},         // eight bytes
        {19, "ABC123"},
        {14, ""},                                // a processor name the filter emptied: "(R)" keeps nothing
        {19, ""},                                // a GPU-Z id of characters the filter drops
        {21, "0_0"},                             // no temperature reading
        {21, "-5_105"},
    };
    for (const auto& [index, value] : accepted) {
        auto parsed = parseDataLine(withField(index, value));
        EXPECT_TRUE(std::holds_alternative<Submission>(parsed))
            << "field " << index + 1 << " = " << value << ": " << std::get<DataLineError>(parsed).reason;
    }
}

// Numbers must be plain decimal digits that fit a signed 32-bit int, with a single minus sign only
// where negatives are allowed; a plus, a leading zero, a blank or "-0" is refused. Flags take 0 or
// 1, and %20 is the only escape. Text may hold only what the filter keeps, with the name at most
// 63 characters and other fields at most 127 once decoded. The address is 1 to 8 upper-case hex
// pairs joined by "-", the temperatures are two integers in a limited range, and the line is at
// most 1023 characters.
TEST(DataLine, RefusesWhatTheClientCannotHaveSent)
{
    auto fields = clientFields();
    auto shorter = fields;
    shorter.pop_back();
    auto longer = fields;
    longer.push_back("NULL");
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"21 values", join(shorter)},
        {"23 values", join(longer)},
        {"empty line", ""},
        {"first value not 0", withField(0, "1")},
        {"letters in a number", withField(1, "51x3")},
        {"a number with a plus", withField(1, "+5123")},
        {"a number with a blank", withField(1, "%205123")},
        {"a number with leading zeros", withField(4, "01280")},
        {"an empty number", withField(2, "")},
        {"negative score", withField(1, "-1")},
        {"score beyond 32 bits", withField(1, "2147483648")},
        {"eleven digits", withField(1, "12345678901")},
        {"time-based flag 2", withField(3, "2")},
        {"width 0", withField(4, "0")},
        {"full screen 2", withField(7, "2")},
        {"vendor id below -1", withField(8, "-2")},
        {"minus zero", withField(5, "-0")},
        {"a NUL byte", withField(13, "Red%00Fox")},
        {"an escape other than %20", withField(13, "Red%41Fox")},
        {"a cut escape", withField(13, "Red%2")},
        {"an underscore the filter drops", withField(13, "Red_Fox")},
        {"markup", withField(13, "<script>")},
        {"an apostrophe", withField(13, "O'Brien")},
        {"a raw blank", withField(13, "Red Fox")},
        {"a name longer than the dialog sends", withField(13, std::string(64, 'n'))},
        {"an overlong field", withField(14, std::string(128, 'c'))},
        {"an overlong field of blanks", withField(15, [] {
             std::string s;
             for (int i = 0; i < 128; ++i)
                 s += "%20";
             return s;
         }())},
        {"adapter address in lower-case words", withField(18, "none")},
        {"adapter address without separators", withField(18, "001A2B3C4D5E")},
        {"adapter address of nine bytes", withField(18, "00-11-22-33-44-55-66-77-88")},
        {"adapter address with a trailing -", withField(18, "00-11-")},
        {"temperatures without _", withField(21, "6178")},
        {"temperatures with three parts", withField(21, "61_78_1")},
        {"temperatures with a fraction", withField(21, "61.9_78")},
        {"temperatures beyond belief", withField(21, "61_1000")},
        {"a line longer than the client's 1023 characters", [] {
             // Each field alone is allowed (127 blanks), together they are too long.
             std::string blanks;
             // Each field becomes 127 × "%20" = 381 characters, and three of them alone make 1143,
             // past 1023.
             for (int i = 0; i < 127; ++i)
                 blanks += "%20";
             auto fields = clientFields();
             fields[14] = fields[15] = fields[16] = blanks;
             return join(fields);
         }()},
    };
    for (const auto& [what, line] : refused) {
        auto parsed = parseDataLine(line);
        ASSERT_TRUE(std::holds_alternative<DataLineError>(parsed)) << what;
        EXPECT_FALSE(std::get<DataLineError>(parsed).reason.empty()) << what;
        // The reason is also checked to be non-empty for every refused line.
        EXPECT_EQ(std::get<DataLineError>(parsed).reason.find('['), std::string::npos)
            << what << ": a bracket in the reason would read as an id on the client";
    }
}
