// The validation request's answer: received in pieces until "[...]" is
// complete, the id taken from between the brackets. Also the filter that
// every free text of the request goes through.
#include "scores/validation_request.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzzed_connection.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr size_t answerLimit = 4095;
constexpr size_t idLimit = 127;

// The free texts hold blanks, parentheses, commas and an underscore, which the filter must escape
// or drop, so each fuzzed answer meets a request like a real run's.
ValidationData realisticRun()
{
    ValidationData data;
    data.score = 4321;
    data.run_seconds = 60;
    data.width = 1280;
    data.height = 1024;
    data.vendor_id = 0x10de;
    data.device_id = 0x1b80;
    data.cpu_mhz = 3600;
    data.active_gpus = 1;
    data.email = "someone@example.org";
    data.renderer = "Mesa llvmpipe (LLVM 15.0.6, 256 bits)";
    data.drivers = "4.5 (Compatibility Profile) Mesa 22.3.6";
    data.cpu = "AMD Ryzen 5 3600 6-Core Processor";
    data.os = "Linux 6.1.0 x86_64";
    data.name = "fuzz";
    data.temperatures = "41_67";
    return data;
}

// The fuzz bytes act as the peer's replies: whatever arrives, the request goes out once on one
// connection, and the id returned must equal what extractValidationId finds in the received bytes,
// so the receive loop and the extraction agree.
void checkWholeRequest(const uint8_t* data, size_t size)
{
    FuzzedNetwork network(data, size);
    ValidationData run = realisticRun();
    const ValidationOutcome outcome = requestValidationId(run, {ScoreServer{"localhost", 80}, &network, nullptr});

    const FuzzedConnection& peer = network.connection();
    fuzzRequire(outcome.result == ValidationResult::Sent && peer.sent.size() == 1 && network.connects == 1,
                "one request sent");
    fuzzRequire(peer.answers.size() == 1 && peer.answers[0].size() <= answerLimit,
                "the answer is read to its buffer's size at most");
    fuzzRequire(peer.receivesAfterComplete == 0, "no receive after a complete answer");
    fuzzRequire(outcome.id == extractValidationId(peer.answers[0]), "the id is the one in what arrived");
}

void checkId(std::string_view answer, const uint8_t* data, size_t size)
{
    const std::string id = extractValidationId(answer);
    fuzzRequire(id.size() <= idLimit, "an id has at most 127 characters");
    fuzzRequire(id.find('\0') == std::string::npos, "an id holds no zero byte");
    const size_t open = answer.find('[');
    if (open == std::string_view::npos || answer.find(']') == std::string_view::npos) {
        fuzzRequire(id.empty(), "no id without both brackets");
        return;
    }
    // For "xx[ab]c", open is 2, the id is "ab" and answer.substr(3, 2) gives "ab".
    fuzzRequire(answer.substr(open + 1, id.size()) == id, "the id is what follows the first [");
    fuzzRequire(id.find(']') == std::string::npos, "the id ends at the first ] after [");

    // An id as the server writes it reads back whatever follows.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string served;
    // Each input byte picks one of the 64 alphabet characters, for example byte 65 gives 65 % 64 =
    // 1, 'B'; an empty input serves the empty id "[]".
    for (size_t i = 0; i < size && served.size() < 64; ++i)
        served += alphabet[data[i] % 64];
    // The raw answer follows the closing bracket, so any further brackets or bytes after it must
    // not change the id read.
    const std::string printed = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(served.size() + 2) +
                                "\r\n\r\n[" + served + "]" + std::string(answer);
    fuzzRequire(extractValidationId(printed) == served, "a served id reads back");
}

bool keptAsItIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '/' ||
           c == '.' || c == '-';
}

void checkFilter(std::string_view source)
{
    const std::string filtered = filterValidationField(source);
    if (source.empty()) {
        fuzzRequire(filtered == "NULL", "an empty text is sent as NULL");
        return;
    }
    fuzzRequire(filtered.size() <= ValidationData::filteredLimit, "a filtered text has at most 255 characters");
    // Read back, the filtered text is a subsequence of the text's first 127
    // bytes, in kept characters and whole "%20"s only.
    const std::string_view considered = source.substr(0, ValidationData::textLimit);
    // The greedy search starts after the previous match, so a character found earlier than that
    // proves reordering, and one not found proves an addition.
    size_t from = 0;
    for (size_t i = 0; i < filtered.size(); ++i) {
        char c = filtered[i];
        // For "a b" filtered to "a%20b", the escape is read as a blank, i skips "20", and the
        // blank is found at position 1.
        if (c == '%') {
            fuzzRequire(filtered.compare(i, 3, "%20") == 0, "the only escape is a whole %20");
            c = ' ';
            i += 2;
        } else {
            fuzzRequire(keptAsItIs(c), "only kept characters pass the filter");
        }
        const size_t found = considered.find(c, from);
        fuzzRequire(found != std::string_view::npos, "the filter only drops, never adds or reorders");
        from = found + 1;
    }
}

} // namespace

// The same bytes serve as the peer's answers, as a raw answer and as a field text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkWholeRequest(data, size);
    checkId(bytes, data, size);
    checkFilter(bytes);
    return 0;
}
