#pragma once
#include "platform/adapter_address.h"
#include "platform/tcp_client.h"
#include "records/score_server.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a valid time-based contest run sends to the score server for a
// validation id. The score dialog fills the inputs; the request writes the
// filtered fields and the adapter address, so that a caller can see exactly
// what was sent.
struct ValidationData {
    static constexpr size_t textLimit = 127;        // renderer, drivers, processor, OS, entries
    static constexpr size_t nameLimit = 63;
    static constexpr size_t filteredLimit = 255;

    int32_t zero = 0;
    int32_t score = 0;
    int32_t run_seconds = 0;
    int32_t time_based = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t msaa_samples = 0;
    int32_t fullscreen = 0;
    int32_t vendor_id = 0;
    int32_t device_id = 0;
    int32_t cpu_mhz = 0;
    int32_t active_gpus = 0;
    std::string email;
    std::string renderer;
    std::string drivers;
    std::string cpu;
    std::string os;
    std::string name;
    std::string gpuz_id;
    std::string cpuz_id;
    std::string temperatures; // "start_end" in whole degrees, not filtered

    // Written by the request.
    std::string filtered_email;
    std::string filtered_renderer;
    std::string filtered_drivers;
    std::string filtered_cpu;
    std::string filtered_os;
    std::string filtered_name;
    std::string filtered_gpuz_id;
    std::string filtered_cpuz_id;
    std::string adapter_address;
};

// The form a free text takes in the query: "NULL" when empty; otherwise, of its
// first `sourceLimit` bytes, letters, digits and @ / . - as they are, a blank
// as "%20", everything else (bytes above 127 included) dropped. The result is
// cut at 255 characters, never inside a "%20".
std::string filterValidationField(std::string_view source, size_t sourceLimit = ValidationData::textLimit);

// Filters every free-text field of `data` and sets its adapter address.
void filterValidationFields(ValidationData& data, const std::string& adapterAddress);

// The 22 values joined by "|"; none when the line would exceed 1023
// characters (it is refused, never cut).
std::optional<std::string> validationDataLine(const ValidationData& data);

// The whole GET request for `dataLine`; none when it would exceed 2047
// characters.
std::optional<std::string> validationRequestText(const std::string& dataLine, const ScoreServer& server);

// The id in an answer: the text after the first "[" up to the next "]" (to
// the end when none follows), at most 127 characters; empty when the answer
// has no "[" or no "]" at all.
std::string extractValidationId(std::string_view answer);

enum class ValidationResult {
    Sent,          // the request went out; the id may still be empty
    NotConnected,  // no connection, a failed send, or a request too long to send whole
};

struct ValidationOutcome {
    ValidationResult result = ValidationResult::NotConnected;
    std::string id;
};

// Everything a request talks to; tests give their own.
struct ValidationSetup {
    ScoreServer server;
    platform::TcpClient* network = nullptr;
    const platform::NetworkInterfaces* interfaces = nullptr;
    // What the send and the whole answer may take together.
    std::chrono::milliseconds answerLimit = platform::defaultAnswerLimit;
};

ValidationSetup systemValidationSetup(const ScoreServer& server);

// Filters `data`, sends the request on a connection of its own and reads the
// answer until "]" follows "[", the peer closes, 4095 bytes are in, or the
// answer limit, counted from the send, runs out.
ValidationOutcome requestValidationId(ValidationData& data, const ValidationSetup& setup);
