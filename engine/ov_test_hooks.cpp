#include "engine/ov_test_hooks.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace Orvane_nsp::ovTestHooks {

namespace {

struct Hooks {
    std::mutex mutex;
    bool loaded = false;
    std::vector<std::string> faults;
    std::vector<std::pair<unsigned, std::string>> grabs;
};

Hooks& hooks()
{
    static Hooks instance;
    return instance;
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

void parseFaults(Hooks& h, const std::string& list) { h.faults = split(list); }

void parseGrabs(Hooks& h, const std::string& list)
{
    h.grabs.clear();
    for (const std::string& part : split(list)) {
        const size_t colon = part.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        char* end = nullptr;
        const unsigned long frame = std::strtoul(part.c_str(), &end, 10);
        if (end != part.c_str() + colon || frame == 0)
            continue;
        h.grabs.emplace_back(unsigned(frame), part.substr(colon + 1));
    }
}

Hooks& loaded()
{
    Hooks& h = hooks();
    if (!h.loaded) {
        h.loaded = true;
        if (const char* faults = std::getenv("OV_TEST_FAULTS"))
            parseFaults(h, faults);
        if (const char* grabs = std::getenv("OV_TEST_GRAB"))
            parseGrabs(h, grabs);
    }
    return h;
}

} // namespace

bool fault(const char* kind, const char* name)
{
    if (!kind || !name)
        return false;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    const std::string wanted = std::string(kind) + ":" + name;
    for (const std::string& fault : loaded().faults)
        if (fault == wanted)
            return true;
    return false;
}

std::string grabPathForFrame(unsigned frame)
{
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    for (const auto& [grabFrame, path] : loaded().grabs)
        if (grabFrame == frame)
            return path;
    return {};
}

void setFaults(const std::string& list)
{
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    loaded();
    parseFaults(h, list);
}

void setGrabs(const std::string& list)
{
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    loaded();
    parseGrabs(h, list);
}

} // namespace Orvane_nsp::ovTestHooks
