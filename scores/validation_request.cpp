#include "scores/validation_request.h"

#include "records/build_stamp.h"
#include "records/version.h"

#include <cstdio>

namespace {

constexpr size_t dataLineLimit = 1023;
constexpr size_t requestLimit = 2047;
constexpr size_t answerCapacity = 4095;
constexpr size_t idLimit = 127;

bool keptAsItIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '/' ||
           c == '.' || c == '-';
}

bool holdsWholeId(std::string_view text)
{
    const size_t open = text.find('[');
    return open != std::string_view::npos && text.find(']', open + 1) != std::string_view::npos;
}

// snprintf into a buffer one larger than the limit; none when the text did not
// fit, so that nothing cut is ever sent.
template <typename... Args>
std::optional<std::string> formatWithin(size_t limit, const char* pattern, Args... args)
{
    std::string text(limit + 1, '\0');
    const int length = std::snprintf(text.data(), text.size(), pattern, args...);
    if (length < 0 || size_t(length) > limit)
        return std::nullopt;
    text.resize(size_t(length));
    return text;
}

} // namespace

std::string filterValidationField(std::string_view source, size_t sourceLimit)
{
    if (source.empty())
        return "NULL";
    std::string filtered;
    for (size_t i = 0; i < source.size() && i < sourceLimit; ++i) {
        const auto c = static_cast<unsigned char>(source[i]);
        const char* piece = c == ' ' ? "%20" : nullptr;
        const std::string_view add = piece ? std::string_view(piece) : keptAsItIs(c) ? source.substr(i, 1)
                                                                                    : std::string_view();
        // A whole "%20" or nothing: half of one would change what the server reads.
        if (filtered.size() + add.size() > ValidationData::filteredLimit)
            break;
        filtered += add;
    }
    return filtered;
}

void filterValidationFields(ValidationData& data, const std::string& adapterAddress)
{
    data.filtered_email = filterValidationField(data.email);
    data.filtered_drivers = filterValidationField(data.drivers);
    data.filtered_renderer = filterValidationField(data.renderer);
    data.filtered_cpu = filterValidationField(data.cpu);
    data.filtered_os = filterValidationField(data.os);
    data.filtered_name = filterValidationField(data.name);
    data.filtered_gpuz_id = filterValidationField(data.gpuz_id);
    data.filtered_cpuz_id = filterValidationField(data.cpuz_id);
    data.adapter_address = adapterAddress;
}

std::optional<std::string> validationDataLine(const ValidationData& data)
{
    return formatWithin(dataLineLimit, "%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s",
                        data.zero, data.score, data.run_seconds, data.time_based, data.width, data.height,
                        data.msaa_samples, data.fullscreen, data.vendor_id, data.device_id, data.cpu_mhz,
                        data.active_gpus, data.filtered_email.c_str(), data.filtered_name.c_str(),
                        data.filtered_cpu.c_str(), data.filtered_os.c_str(), data.filtered_renderer.c_str(),
                        data.filtered_drivers.c_str(), data.adapter_address.c_str(), data.filtered_gpuz_id.c_str(),
                        data.filtered_cpuz_id.c_str(), data.temperatures.c_str());
}

std::optional<std::string> validationRequestText(const std::string& dataLine, const ScoreServer& server)
{
    // The host was checked where it was read (letters, digits, dots,
    // hyphens), and the data line holds only what the filter keeps, so no
    // line break can reach the request.
    return formatWithin(requestLimit,
                        "GET /benchmarks/validate_tuftrun.php?vd=%s HTTP/1.1\r\nHost: %s\r\n"
                        "User-Agent: Orvane_Tuftrun_v%d.%d.%d_Build_%s_at_%s\r\n"
                        "Referer: Orvane_Tuftrun_v%d.%d.%d_Build_%s_at_%s\r\n\r\n",
                        dataLine.c_str(), hostHeaderValue(server).c_str(), versionMajor, versionMinor,
                        versionPatch, buildDate, buildTime, versionMajor, versionMinor, versionPatch, buildDate,
                        buildTime);
}

std::string extractValidationId(std::string_view answer)
{
    const size_t open = answer.find('[');
    if (open == std::string_view::npos || answer.find(']') == std::string_view::npos)
        return {};
    const std::string_view rest = answer.substr(open + 1);
    const size_t close = rest.find(']');
    std::string id(rest.substr(0, close == std::string_view::npos ? rest.size() : close));
    // A zero byte would end the id early on the server's own reading too.
    if (const size_t zero = id.find('\0'); zero != std::string::npos)
        id.resize(zero);
    if (id.size() > idLimit)
        id.resize(idLimit);
    return id;
}

ValidationSetup systemValidationSetup(const ScoreServer& server)
{
    return {server, &platform::systemTcpClient(), &platform::systemNetworkInterfaces(), platform::defaultAnswerLimit};
}

ValidationOutcome requestValidationId(ValidationData& data, const ValidationSetup& setup)
{
    ValidationOutcome outcome;
    if (!setup.network)
        return outcome;
    platform::TcpFailure failure = platform::TcpFailure::None;
    auto connection = setup.network->connect(setup.server.host, setup.server.port, failure);
    if (!connection)
        return outcome;

    filterValidationFields(data, setup.interfaces ? platform::readAdapterAddress(*setup.interfaces)
                                                  : std::string(platform::noAdapterAddress));
    const std::optional<std::string> line = validationDataLine(data);
    const std::optional<std::string> request = line ? validationRequestText(*line, setup.server) : std::nullopt;
    if (!request)
        return outcome;

    // One limit for the send and the whole answer: the dialog does not
    // respond meanwhile, and a server that trickles its answer a byte at a
    // time must not hold it longer than a silent one.
    const platform::Answer answer =
        platform::exchange(*connection, *request, answerCapacity, holdsWholeId, setup.answerLimit);
    if (answer.end == platform::AnswerEnd::NotSent)
        return outcome;
    outcome.result = ValidationResult::Sent;
    outcome.id = extractValidationId(answer.text);
    return outcome;
}
