#pragma once
#include <cstdint>
#include <string>

// One validated run as the client describes it in its data line: the numbers
// of the run and the machine, and the free texts after the client's filter
// (blanks restored, "NULL" turned back into an empty text).
struct Submission {
    int64_t score = 0;
    int64_t runSeconds = 0;
    int64_t timeBased = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t msaa = 0;
    int64_t fullscreen = 0;
    int64_t vendorId = 0;
    int64_t deviceId = 0;
    int64_t cpuMhz = 0;
    int64_t activeGpus = 0;
    std::string email;
    std::string name;
    std::string cpu;
    std::string os;
    std::string renderer;
    std::string drivers;
    std::string adapterAddress;
    std::string gpuzId;
    std::string cpuzId;
    int64_t startTemperature = 0;
    int64_t endTemperature = 0;
};

// A submission as the store keeps it: with its public id, the time the server
// received it (Unix seconds) and the address it came from.
struct StoredSubmission {
    std::string id;
    int64_t receivedAt = 0;
    std::string clientAddress;
    Submission run;
};
