/*
 * Checks the path from a finished run to a validation id. The run's figures and the dialog's
 * entries become ValidationData, each text field is filtered into a form that can go in a query
 * string, and the 22 values are joined into one data line. requestValidationId then sends that
 * line as a GET and takes the id from between brackets in the answer. Fake interfaces and a
 * recording TCP client let the adapter address and the bytes on the wire be checked, while
 * ScoreTestServer answers on loopback for the real socket cases.
 */
#include "records/build_stamp.h"
#include "scores/score_dialog_model.h"
#include "scores/validation_request.h"
#include "tests/support/finished_contest_run.h"
#include "tests/support/score_test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <limits>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ScoreTestServer;

namespace {

// Reports one interface with a fixed hardware address, so the adapter address in the request is
// known in advance.
class GivenInterfaces final : public platform::NetworkInterfaces {
public:
    std::vector<platform::NetworkInterface> list() const override
    {
        return {{"eth0", true, false, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}};
    }
};

// A network whose connections record what is sent on them and answer with
// an id; nothing leaves the process.
class RecordingNetwork final : public platform::TcpClient {
public:
    // Collects the bytes sent on every connection this client makes, because each Connection
    // appends through a reference to this one string.
    std::string sent;

    // Host and port are ignored, and every connect succeeds.
    std::unique_ptr<platform::TcpConnection> connect(const std::string&, uint16_t, platform::TcpFailure& failure) override
    {
        failure = platform::TcpFailure::None;
        return std::make_unique<Connection>(sent);
    }

private:
    class Connection final : public platform::TcpConnection {
    public:
        explicit Connection(std::string& sent) : sent_(sent) {}
        bool send(const char* data, size_t size, platform::Deadline) override
        {
            sent_.append(data, size);
            return true;
        }
        // Hands out the canned reply in pieces no larger than capacity, with given_ tracking how
        // much has gone. Once it is all out, the call returns receivePeerClosed, which ends the
        // read.
        long receive(char* buffer, size_t capacity, platform::Deadline) override
        {
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n[X]";
            const size_t n = std::min(capacity, answer.size() - given_);
            answer.copy(buffer, n, given_);
            given_ += n;
            return n > 0 ? long(n) : platform::receivePeerClosed;
        }

    private:
        std::string& sent_;
        size_t given_ = 0;
    };
};

// The finished run the score dialog sends, with the validation data it gives.
struct ContestRun : testsupport::FinishedContestRun {
    // Builds the record from the fixture's settings, stats and summary. The entries are, in order,
    // email, name, GPU-Z id and CPU-Z id. By default all are empty except the name, which is
    // "Anonymous".
    ValidationData data(ValidationEntries entries = {"", "Anonymous", "", ""}) const
    {
        return validationDataFor(settings, stats, summary, entries);
    }
};

// Rebuilds the build suffix that the client appends to its User-Agent and Referer, from buildDate
// and buildTime.
std::string stamp() { return std::string("_Build_") + buildDate + "_at_" + buildTime; }

} // namespace

// The filter keeps ASCII letters, digits and @ / . -, turns each blank into %20 and drops
// everything else. An empty source becomes "NULL". At most 127 source characters are read and at
// most 255 characters are written, so 127 blanks, which would make 381 characters, stop at 85 × 3
// = 255.
TEST(ValidationFilter, KeepsLettersDigitsAndFourSignsEncodesBlanksDropsTheRest)
{
    const std::string blanks127(127, ' ');
    const std::string longWord(200, 'a');
    struct {
        std::string source;
        std::string filtered;
    } cases[] = {
        {"", "NULL"},
        {"Red Fox", "Red%20Fox"},
        {"o'brien_x", "obrienx"},
        {"4.5 (Compatibility Profile) Mesa", "4.5%20Compatibility%20Profile%20Mesa"},
        {"a@b/c.d-e", "a@b/c.d-e"},
        {"tab\there|pipe&amp;%20+?#=", "tabherepipeamp20"},
        {"Zo\xc3\xab M\xc3\xbcller", "Zo%20Mller"}, // UTF-8 letters beyond ASCII are dropped
        {"\x01\x7f\xff", ""},
        // 127 blanks would be 381 characters; the field stops at 85 whole "%20".
        {blanks127, [] {
             std::string s;
             for (int i = 0; i < 85; ++i)
                 s += "%20";
             return s;
         }()},
        // Only the first 127 source characters are read.
        {longWord, std::string(127, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterValidationField(c.source), c.filtered) << '"' << c.source << '"';

    // A blank that would end past 255 characters is left out whole, never cut
    // to "%2".
    const std::string filtered = filterValidationField("a" + std::string(126, ' '));
    // One letter plus 84 encoded blanks is 1 + 252 = 253 characters. The 85th blank would end at
    // 256, so it is dropped whole.
    EXPECT_EQ(filtered.size(), 253u);
    EXPECT_EQ(filtered.substr(filtered.size() - 3), "%20");
}

// run_seconds is max_time in whole seconds, rounded down, so 59,999 ms gives 59. The temperatures
// are truncated and joined with "_", so 61.9 and 78.2 give "61_78". Zero readings give "0_0", and
// so does a NaN start with a 1e30 end.
TEST(ValidationData, TheDialogsRecordFromTheRunAndTheEntries)
{
    ContestRun run;
    struct {
        const char* what;
        int maxTime;
        float start, end;
        const char* runSeconds;
        const char* temperatures;
    } cases[] = {
        {"60000 ms, 61.9 and 78.2 degrees", 60000, 61.9f, 78.2f, "60", "61_78"},
        {"59999 ms, no reading", 59999, 0.0f, 0.0f, "59", "0_0"},
        {"a reading that is no number", 60000, std::numeric_limits<float>::quiet_NaN(), 1e30f, "60", "0_0"},
    };
    for (const auto& c : cases) {
        run.settings.max_time = c.maxTime;
        run.stats.start_temperature.store(c.start);
        run.stats.end_temperature.store(c.end);
        const ValidationData data = run.data();
        EXPECT_EQ(std::to_string(data.run_seconds), c.runSeconds) << c.what;
        EXPECT_EQ(data.temperatures, c.temperatures) << c.what;
    }

    // The name is cut at 63 characters; an entry of 10,000 pasted characters
    // is read as 126 (as the dialog reads it) and sent as 127 at most.
    const ValidationData cut = run.data({"", std::string(70, 'n'), std::string(126, 'g'), ""});
    EXPECT_EQ(cut.name, std::string(63, 'n'));
    EXPECT_EQ(cut.gpuz_id.size(), 126u);
    // The renderer is a char buffer in the summary, and snprintf fills it up to its size. Whatever
    // that size is, the validation data keeps at most 127 characters of it.
    std::snprintf(run.summary.renderer, sizeof run.summary.renderer, "%s", std::string(200, 'r').c_str());
    EXPECT_EQ(run.data().renderer.size(), 127u);
}

// filterValidationFields is handed the adapter address to put in the line. The empty GPU-Z id
// becomes NULL and "abc_12" loses its underscore. value_or turns a refusal into a readable
// mismatch instead of an exception.
TEST(ValidationData, TheDataLineHoldsTheTwentyTwoValuesInOrder)
{
    ContestRun run;
    ValidationData data = run.data({"me@example.org", "Red Fox", "", "abc_12"});
    filterValidationFields(data, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(validationDataLine(data).value_or("refused"),
              "0|12345|60|1|1280|1024|4|1|4318|1234|3000|1|me@example.org|Red%20Fox|AMD%20EPYC%207B13|"
              "Debian%20GNU/Linux%2012%20bookworm|llvmpipe%20LLVM%2015.0.6%20256%20bits|"
              "4.5%20Compatibility%20Profile%20Mesa%2022.3.6|00-1A-2B-3C-4D-5E|NULL|abc12|61_78");

    // Every field at its longest makes a line beyond 1023 characters: it is
    // refused, not cut.
    const std::string blanks(126, ' ');
    // This fills three entries with 126 blanks and five fields with 127 blanks. Filtered, the
    // email alone is 85 × "%20" = 255 characters, and together the fields push the line past 1023,
    // so validationDataLine returns no value at all.
    ValidationData longest = run.data({"", blanks, blanks, blanks});
    longest.email = longest.renderer = longest.drivers = longest.cpu = longest.os = std::string(127, ' ');
    filterValidationFields(longest, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(longest.filtered_email.size(), 255u);
    EXPECT_FALSE(validationDataLine(longest).has_value());
}

// This uses a real POSIX TCP connection to ScoreTestServer. The request must be one GET carrying
// the data line as vd, with Host, User-Agent and Referer exactly as shown. The answer's
// "[TR-8X2Q]" comes back without its brackets.
TEST(ValidationRequest, TheRequestGoesOutByteForByteAndTheIdComesBack)
{
    ScoreTestServer server(ScoreTestServer::silent(), ScoreTestServer::validationAnswer("[TR-8X2Q]"));
    ASSERT_TRUE(server.running());
    auto network = platform::createPosixTcpClient();
    GivenInterfaces interfaces;
    ContestRun run;
    ValidationData data = run.data();
    const ValidationOutcome outcome =
        requestValidationId(data, {*parseScoreServer(server.address()), network.get(), &interfaces});
    EXPECT_EQ(outcome.result, ValidationResult::Sent);
    EXPECT_EQ(outcome.id, "TR-8X2Q");
    const std::string line = "0|12345|60|1|1280|1024|4|1|4318|1234|3000|1|NULL|Anonymous|AMD%20EPYC%207B13|"
                             "Debian%20GNU/Linux%2012%20bookworm|llvmpipe%20LLVM%2015.0.6%20256%20bits|"
                             "4.5%20Compatibility%20Profile%20Mesa%2022.3.6|00-1A-2B-3C-4D-5E|NULL|NULL|61_78";
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], "GET /benchmarks/validate_tuftrun.php?vd=" + line +
                                        " HTTP/1.1\r\nHost: " + server.address() +
                                        "\r\nUser-Agent: Orvane_Tuftrun_v1.6.0" + stamp() +
                                        "\r\nReferer: Orvane_Tuftrun_v1.6.0" + stamp() + "\r\n\r\n");
    EXPECT_EQ(server.validationQueries(), std::vector<std::string>{"vd=" + line});
    // The record shows what was sent.
    EXPECT_EQ(data.adapter_address, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(data.filtered_name, "Anonymous");
}

// Once the request has gone out, every kind of answer counts as Sent, with an id or with an empty
// one, and each case must finish in under 2 s. Ids are cut to 127 characters, and a megabyte with
// no closing bracket yields no id.
TEST(ValidationRequest, EveryServerAnswerGetsItsOutcomeWithinTheLimits)
{
    using Reply = ScoreTestServer::ValidationResponder;
    using Delivery = ScoreTestServer::Delivery;
    struct {
        const char* what;
        Reply reply;
        Delivery delivery;
        std::string id;
    } cases[] = {
        {"an id", ScoreTestServer::validationAnswer("[ABC123]"), Delivery::Whole, "ABC123"},
        {"an id after the headers, in a second write", ScoreTestServer::validationAnswer("x[ABC123]y"),
         Delivery::HeadersThenBody, "ABC123"},
        {"brackets with nothing between", ScoreTestServer::validationAnswer("[]"), Delivery::Whole, ""},
        {"garbage", ScoreTestServer::validationAnswer("<html>no id here</html>"), Delivery::Whole, ""},
        {"nothing", ScoreTestServer::validationAnswer(""), Delivery::Whole, ""},
        {"a megabyte without ]", ScoreTestServer::validationAnswer("[" + std::string(1 << 20, 'x')), Delivery::Whole,
         ""},
        {"an id longer than 127", ScoreTestServer::validationAnswer("[" + std::string(300, 'k') + "]"),
         Delivery::Whole, std::string(127, 'k')},
        {"silence", ScoreTestServer::validationSilence(), Delivery::Whole, ""},
        {"a reset", ScoreTestServer::validationReset(), Delivery::Whole, ""},
    };
    // A short answer limit keeps the silent server's case quick; the
    // program's own is 3 s.
    auto network = platform::createPosixTcpClient();
    for (auto& c : cases) {
        ScoreTestServer server(ScoreTestServer::silent(), c.reply, c.delivery);
        ASSERT_TRUE(server.running());
        ContestRun run;
        ValidationData data = run.data();
        const auto start = std::chrono::steady_clock::now();
        const ValidationOutcome outcome =
            requestValidationId(data, {*parseScoreServer(server.address()), network.get(), nullptr, 400ms});
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.what;
        EXPECT_EQ(outcome.result, ValidationResult::Sent) << c.what;
        EXPECT_EQ(outcome.id, c.id) << c.what;
        EXPECT_EQ(server.validationQueries().size(), 1u) << c.what;
        // Without an adapter list the request still goes, with the null address.
        EXPECT_EQ(data.adapter_address, "00-00-00-00-00-00") << c.what;
    }
}

// A refused connection and a data line too long to build both come back as NotConnected.
TEST(ValidationRequest, NoServerOrARequestTooLongToSendIsAFailedConnection)
{
    auto network = platform::createPosixTcpClient();
    ContestRun run;
    ValidationData data = run.data();
    EXPECT_EQ(requestValidationId(data, {{"127.0.0.1", testsupport::refusedPort()}, network.get(), nullptr}).result,
              ValidationResult::NotConnected);

    // Every byte the request would put on the wire is recorded as it is
    // sent, so "nothing was sent" needs no wait for a server to see it.
    RecordingNetwork recording;
    const std::string blanks(126, ' ');
    ValidationData longest = run.data({"", blanks, blanks, blanks});
    longest.renderer = longest.drivers = longest.cpu = longest.os = std::string(127, ' ');
    // Nothing is written to RecordingNetwork's string, so the over-long line is refused before any
    // byte reaches a connection.
    const ValidationOutcome refused = requestValidationId(longest, {{"127.0.0.1", 80}, &recording, nullptr});
    EXPECT_EQ(refused.result, ValidationResult::NotConnected);
    EXPECT_TRUE(refused.id.empty());
    EXPECT_EQ(recording.sent, "") << "nothing cut may reach the server";
}

// The id is the text between the first "[" and the next "]", so "[a][b]" gives "a". Without a
// matching pair, or with nothing between the brackets, the id is empty.
TEST(ValidationAnswer, TheIdIsBetweenTheFirstOpeningAndTheNextClosingBracket)
{
    struct {
        const char* answer;
        const char* id;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n[ID-1]", "ID-1"}, {"[a][b]", "a"},  {"]x[5", "5"}, {"[no close", ""},
        {"no brackets", ""},                    {"[]", ""},        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractValidationId(c.answer), c.id) << c.answer;
}

// An email is accepted if it is empty, or if it contains "@" and otherwise only ASCII letters,
// digits, "." and "-". A missing @, a blank, an underscore, a plus or a non-ASCII letter each gets
// it refused.
TEST(ScoreDialogRules, TheEmailIsEmptyOrAnAddressOfTheAllowedCharacters)
{
    struct {
        const char* email;
        bool accepted;
    } cases[] = {
        {"", true},
        {"fur.fan-01@example.org", true},
        {"fur.fan.example.org", false},
        {"fur fan@example.org", false},
        {"fur_fan@example.org", false},
        {"f\xc3\xbcr@example.org", false},
        {"fur@exa+mple.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(emailAcceptable(c.email), c.accepted) << c.email;
}
