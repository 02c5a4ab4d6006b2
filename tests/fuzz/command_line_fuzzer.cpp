// The program's command line: the arguments joined into one text, then read
// option by option into the run's settings.
#include "records/command_line_warnings.h"
#include "records/run_settings.h"
#include "tests/fuzz/fuzz_check.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The arguments: the input split at its zero bytes, as the shell hands them.
std::vector<std::string> argumentsOf(const uint8_t* data, size_t size)
{
    // The program name goes first, as in a real argv, so the given arguments start at index 1 here
    // and in checkJoinedText.
    std::vector<std::string> arguments{"tuftrun"};
    std::string current;
    // Each zero byte ends one argument. The piece after the last zero is pushed even when empty,
    // so "a\0" gives {"tuftrun", "a", ""} and an empty input gives {"tuftrun", ""}.
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    arguments.push_back(current);
    return arguments;
}

void checkJoinedText(const std::vector<std::string>& arguments, const std::string& text)
{
    // strlen stops at the first zero byte, so it matches size() only when the text has none.
    fuzzRequire(std::strlen(text.c_str()) == text.size(), "the joined text holds no zero byte");
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An argument of more than two characters that starts with "--" is looked for with "/" in
        // place of the dashes, so "--width=5" must appear as "/width=5". A bare "--" is looked for
        // as it stands.
        const std::string written = argument.size() > 2 && argument.compare(0, 2, "--") == 0
                                        ? "/" + argument.substr(2)
                                        : argument;
        fuzzRequire(text.find(written) != std::string::npos, "every argument stands in the joined text");
    }
}

void checkSettings(const std::string& text, const RunSettings& settings)
{
    // These bounds hold only because the caller has already run applyCommandLine and
    // clampWindowSize.
    fuzzRequire(settings.width >= 1 && settings.width <= 8192, "window width within 1..8192");
    fuzzRequire(settings.height >= 1 && settings.height <= 8192, "window height within 1..8192");
    if (settings.max_frames == 0)
        fuzzRequire(settings.time_based == 1 && settings.max_time != 0, "a run without a frame count has a time");
    // version_only must follow exactly whether the text holds "/version", in both directions.
    const bool version = commandLineHas(text.c_str(), "/version");
    fuzzRequire(settings.version_only == version, "/version and only /version asks for the version");

    // There are three cases: no server option, a server text kept as malformed, or a parsed
    // server.
    if (!commandLineHas(text.c_str(), "/score_server=")) {
        fuzzRequire(settings.score_server.host == defaultScoreServer().host &&
                        settings.score_server.port == defaultScoreServer().port &&
                        !settings.malformed_score_server,
                    "no /score_server= keeps the default server");
    } else if (settings.malformed_score_server) {
        // The kept text must itself be one that parseScoreServer refuses.
        fuzzRequire(!parseScoreServer(*settings.malformed_score_server), "a refused server name does not parse");
    } else {
        const ScoreServer& server = settings.score_server;
        fuzzRequire(server.port >= 1, "a server port is never 0");
        for (char c : server.host)
            fuzzRequire(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-',
                        "a server host cannot carry anything into a request line");
        // Printing host and port as "host:port" and parsing that again must give the same server.
        const auto again = parseScoreServer(server.host + ":" + std::to_string(server.port));
        fuzzRequire(again && again->host == server.host && again->port == server.port,
                    "an accepted server reads back the same");
    }
}

// A valued option written in front of the text wins over anything later in
// it, and reads back exactly.
struct ValuedOption {
    const char* text;
    int64_t (*read)(const RunSettings&);
};
// The first input byte picks an entry by modulo. With these twelve entries, 13 picks index 1,
// "/height=".
const ValuedOption valuedOptions[] = {
    {"/width=", [](const RunSettings& s) { return int64_t(s.command_line.width); }},
    {"/height=", [](const RunSettings& s) { return int64_t(s.command_line.height); }},
    {"/msaa=", [](const RunSettings& s) { return int64_t(s.command_line.msaa); }},
    {"/run_mode=", [](const RunSettings& s) { return int64_t(s.command_line.run_mode); }},
    {"/contest_mode=", [](const RunSettings& s) { return int64_t(s.command_line.contest_mode); }},
    {"/max_time=", [](const RunSettings& s) { return int64_t(s.command_line.max_time); }},
    {"/max_frames=", [](const RunSettings& s) { return int64_t(s.command_line.max_frames); }},
    {"/app_thread_priority=", [](const RunSettings& s) { return int64_t(s.app_thread_priority); }},
    {"/rendering_thread_priority=", [](const RunSettings& s) { return int64_t(s.rendering_thread_priority); }},
    {"/app_process_priority=", [](const RunSettings& s) { return int64_t(int32_t(s.app_process_priority)); }},
    {"/app_cpu_affinity=", [](const RunSettings& s) { return int64_t(int32_t(s.app_cpu_affinity)); }},
    {"/rendering_cpu_affinity=", [](const RunSettings& s) { return int64_t(int32_t(s.rendering_cpu_affinity)); }},
};

void checkValuedOptionRoundTrip(const uint8_t* data, size_t size, const std::string& text)
{
    // One byte picks the option and the next four give its value, so shorter inputs skip this
    // check.
    if (size < 5)
        return;
    const ValuedOption& option = valuedOptions[data[0] % std::size(valuedOptions)];
    int32_t value = 0;
    // The four bytes are copied in host byte order, so any int32, negatives included, can be
    // written.
    std::memcpy(&value, data + 1, sizeof value);
    const std::string written = std::string(option.text) + std::to_string(value) + " " + text;
    RunSettings settings;
    // The read-back uses the raw command_line fields for the first seven options, before
    // applyCommandLine and clamping. A written "/width=-5" must therefore read back -5 and not a
    // clamped width.
    settings.setDefaults(2);
    settings.parseCommandLine(written.c_str());
    fuzzRequire(option.read(settings) == value, "a valued option reads back the number written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> arguments = argumentsOf(data, size);
    // These pointers point into the strings of arguments, which stays alive and unchanged for the
    // rest of the call.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    const std::string text = commandLineText(int(argv.size()), argv.data());
    checkJoinedText(arguments, text);

    RunSettings settings;
    settings.setDefaults(2);
    settings.parseCommandLine(text.c_str());
    // The warnings take only the given arguments, without the program name.
    const std::vector<std::string> givenArguments(arguments.begin() + 1, arguments.end());
    for (const std::string& warning : commandLineWarnings(givenArguments, settings, 2))
        fuzzRequire(!warning.empty() && warning.find_first_of("\r\n") == std::string::npos,
                    "every warning is one line of its own");
    // Settings are applied and then clamped before checkSettings, which expects clamped sizes.
    settings.applyCommandLine();
    settings.clampWindowSize();
    checkSettings(text, settings);

    // The same input bytes are used again, this time as an option selector and a value.
    checkValuedOptionRoundTrip(data, size, text);
    return 0;
}
