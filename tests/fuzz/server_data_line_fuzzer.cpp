// The score server's reading of the client's data line: any bytes as a line,
// and every line the client's own request builder can write.
#include "scores/validation_request.h"
#include "server/data_line.h"
#include "tests/fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

namespace {

// Every field of the run is compared, texts and both temperatures included.
bool sameRun(const Submission& a, const Submission& b)
{
    return a.score == b.score && a.runSeconds == b.runSeconds && a.timeBased == b.timeBased && a.width == b.width &&
           a.height == b.height && a.msaa == b.msaa && a.fullscreen == b.fullscreen && a.vendorId == b.vendorId &&
           a.deviceId == b.deviceId && a.cpuMhz == b.cpuMhz && a.activeGpus == b.activeGpus && a.email == b.email &&
           a.name == b.name && a.cpu == b.cpu && a.os == b.os && a.renderer == b.renderer && a.drivers == b.drivers &&
           a.adapterAddress == b.adapterAddress && a.gpuzId == b.gpuzId && a.cpuzId == b.cpuzId &&
           a.startTemperature == b.startTemperature && a.endTemperature == b.endTemperature;
}

// A stored text written the way the client's filter writes it.
std::string filtered(const std::string& text)
{
    // An empty text is written as "NULL", and each blank becomes "%20", so "a b" becomes "a%20b".
    // No other character is changed.
    if (text.empty())
        return "NULL";
    std::string out;
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// The filter's text read back: "%20" is a blank, "NULL" an empty entry.
std::string unfiltered(const std::string& text)
{
    // Here "NULL" maps back to an empty text.
    if (text == "NULL")
        return {};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "%20") == 0) {
            out += ' ';
            // Adding 2 here and 1 in the loop skips all three characters of "%20", so "a%20b"
            // gives "a b".
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string printed(const Submission& r)
{
    // The line is a leading "0" and then eleven numbers, each after a "|".
    std::string line = "0";
    for (int64_t n : {r.score, r.runSeconds, r.timeBased, r.width, r.height, r.msaa, r.fullscreen, r.vendorId,
                      r.deviceId, r.cpuMhz, r.activeGpus})
        line += "|" + std::to_string(n);
    for (const std::string* text : {&r.email, &r.name, &r.cpu, &r.os, &r.renderer, &r.drivers})
        line += "|" + filtered(*text);
    // The adapter address is written without the filter, while the two id texts go through it.
    line += "|" + r.adapterAddress + "|" + filtered(r.gpuzId) + "|" + filtered(r.cpuzId);
    // The two temperatures are joined by an underscore, for example "25_60".
    line += "|" + std::to_string(r.startTemperature) + "_" + std::to_string(r.endTemperature);
    return line;
}

// Any line: refused with a reason the client can show, or read into a run
// that stays in the documented ranges and prints back into the same run.
void checkAnyLine(std::string_view line)
{
    const DataLineResult result = parseDataLine(line);
    if (const auto* error = std::get_if<DataLineError>(&result)) {
        fuzzRequire(!error->reason.empty(), "a refusal has a reason");
        // A "[" in a reason could be mistaken by the client for the start of an id.
        fuzzRequire(error->reason.find('[') == std::string::npos, "a reason holds no [ the client would take as an id");
        return;
    }
    const Submission& run = std::get<Submission>(result);
    fuzzRequire(line.size() <= maxDataLineLength, "no accepted line is longer than the client's");
    fuzzRequire(run.width >= 1 && run.width <= 65535 && run.height >= 1 && run.height <= 65535, "a real size");
    // The test (x | 1) == 1 holds only for 0 and 1, so both flags must be 0 or 1.
    fuzzRequire(run.score >= 0 && run.runSeconds >= 0 && (run.timeBased | 1) == 1 && (run.fullscreen | 1) == 1,
                "score, run seconds and flags in range");
    // Only the lower bound of the start temperature and the upper bound of the end temperature are
    // checked.
    fuzzRequire(run.startTemperature >= -273 && run.endTemperature <= 999, "temperatures in range");
    for (const std::string* text : {&run.email, &run.name, &run.cpu, &run.os, &run.renderer, &run.drivers,
                                    &run.gpuzId, &run.cpuzId})
        for (char c : *text)
            fuzzRequire(c != '<' && c != '>' && c != '&' && c != '"' && c != '\'' && c != '\0',
                        "no stored text can carry markup");
    // Printing the accepted run with printed() and parsing that line must give an equal run.
    const DataLineResult again = parseDataLine(printed(run));
    fuzzRequire(std::holds_alternative<Submission>(again) && sameRun(std::get<Submission>(again), run),
                "an accepted run prints back into the same run");
}

std::string adapterAddressFrom(FuzzedDataProvider& input)
{
    // The address is 1 to 8 bytes, each as two uppercase hex digits joined by "-", such as
    // "0A-FF-01". pair holds "XX-" and its terminator.
    const size_t bytes = input.ConsumeIntegralInRange<size_t>(1, 8);
    std::string address;
    for (size_t i = 0; i < bytes; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, i + 1 < bytes ? "%.2X-" : "%.2X", input.ConsumeIntegral<uint8_t>());
        address += pair;
    }
    return address;
}

// What the score dialog can hand the request: numbers a real run and machine
// give, entries within the dialog's limits, machine texts of any bytes.
void checkClientLine(FuzzedDataProvider& input)
{
    ValidationData data;
    // The ranges stand for what a real run and machine can report. A vendor or device id of -1 is
    // allowed.
    data.score = input.ConsumeIntegralInRange<int32_t>(0, INT32_MAX);
    data.run_seconds = input.ConsumeIntegralInRange<int32_t>(0, INT32_MAX / 1000);
    data.time_based = input.ConsumeIntegralInRange<int32_t>(0, 1);
    data.width = input.ConsumeIntegralInRange<int32_t>(1, 8192);
    data.height = input.ConsumeIntegralInRange<int32_t>(1, 8192);
    data.msaa_samples = input.ConsumeIntegralInRange<int32_t>(0, 64);
    data.fullscreen = input.ConsumeIntegralInRange<int32_t>(0, 1);
    data.vendor_id = input.ConsumeIntegralInRange<int32_t>(-1, 65535);
    data.device_id = input.ConsumeIntegralInRange<int32_t>(-1, 65535);
    data.cpu_mhz = input.ConsumeIntegralInRange<int32_t>(0, 1000000);
    data.active_gpus = input.ConsumeIntegralInRange<int32_t>(0, 64);
    data.temperatures = std::to_string(input.ConsumeIntegralInRange<int>(-273, 999)) + "_" +
                        std::to_string(input.ConsumeIntegralInRange<int>(-273, 999));
    // The address is drawn before the texts, so its length changes which bytes feed the texts that
    // follow.
    const std::string adapter = adapterAddressFrom(input);
    data.email = input.ConsumeRandomLengthString(126);
    data.name = input.ConsumeRandomLengthString(ValidationData::nameLimit);
    data.gpuz_id = input.ConsumeRandomLengthString(126);
    data.cpuz_id = input.ConsumeRandomLengthString(126);
    data.renderer = input.ConsumeRandomLengthString(ValidationData::textLimit);
    data.drivers = input.ConsumeRandomLengthString(ValidationData::textLimit);
    data.cpu = input.ConsumeRandomLengthString(ValidationData::textLimit);
    // The operating system text takes all remaining bytes, cut down to textLimit.
    data.os = input.ConsumeRemainingBytesAsString().substr(0, ValidationData::textLimit);

    filterValidationFields(data, adapter);
    // The line is built from the filtered_ fields that the call above fills and that are compared
    // below.
    const std::optional<std::string> line = validationDataLine(data);
    if (!line)
        return; // longer than the client ever sends: it refuses to send it
    const DataLineResult result = parseDataLine(*line);
    if (const auto* error = std::get_if<DataLineError>(&result)) {
        // The reason and the line are printed before the abort so that the finding shows both.
        std::fprintf(stderr, "refused: %s\nline: %s\n", error->reason.c_str(), line->c_str());
        fuzzRequire(false, "the server accepts every line the client can send");
    }
    const Submission& run = std::get<Submission>(result);
    // Each stored text must equal the filtered text the client sent, read back through
    // unfiltered().
    fuzzRequire(run.name == unfiltered(data.filtered_name) && run.email == unfiltered(data.filtered_email) &&
                    run.cpu == unfiltered(data.filtered_cpu) && run.os == unfiltered(data.filtered_os) &&
                    run.renderer == unfiltered(data.filtered_renderer) &&
                    run.drivers == unfiltered(data.filtered_drivers) &&
                    run.gpuzId == unfiltered(data.filtered_gpuz_id) && run.cpuzId == unfiltered(data.filtered_cpuz_id),
                "the server stores the texts the client sent");
    // Of the numbers, only score, width, height and the adapter address are compared against what
    // was sent.
    fuzzRequire(run.score == data.score && run.width == data.width && run.height == data.height &&
                    run.adapterAddress == adapter,
                "the server stores the numbers the client sent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same bytes are tried first as a raw line and then as choices for a line the client
    // builds.
    checkAnyLine(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider input(data, size);
    checkClientLine(input);
    return 0;
}
