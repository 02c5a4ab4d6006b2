/*
 * Parses the test hook lists and answers the engine's hook queries. fromEnvironment builds one set
 * of lists, which the engine context holds, and the free functions in ovTestHooks read or replace
 * that set through lists(). Fault entries are kept as written and matched on "<kind>:<name>". Grab
 * entries are split into a frame number and a path when they are set, so each per-frame lookup
 * only compares numbers. The two rates are read from the environment on their first call and stay
 * fixed after that.
 */
#include "engine/ov_test_hooks.h"

#if TUFTRUN_TEST_HOOKS

#include "engine/ov_engine_context.h"

#include <cstdlib>

namespace Orvane_nsp {

namespace {

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The loop runs once past the last comma so that the final piece is taken; empty pieces are
    // dropped, so "a,,b," gives "a" and "b", and "" gives nothing.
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

ovTestHookLists& lists() { return ovEngineContext::instance().testHooks; }

// A whole number 1 to 100 from the environment; 1 when unset or anything else.
int rateFromEnvironment(const char* name)
{
    const char* text = std::getenv(name);
    if (!text)
        return 1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Only a full match counts: "4" gives 4, while "4x", "", "0" and "200" all give 1.
    return end != text && *end == '\0' && value >= 1 && value <= 100 ? int(value) : 1;
}

} // namespace

ovTestHookLists ovTestHookLists::fromEnvironment()
{
    ovTestHookLists hooks;
    if (const char* faults = std::getenv("OV_TEST_FAULTS"))
        hooks.setFaults(faults);
    if (const char* grabs = std::getenv("OV_TEST_GRAB"))
        hooks.setGrabs(grabs);
    return hooks;
}

void ovTestHookLists::setFaults(const std::string& list) { faults_ = split(list); }

void ovTestHookLists::setGrabs(const std::string& list)
{
    grabs_.clear();
    for (const std::string& part : split(list)) {
        const size_t colon = part.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        char* end = nullptr;
        const unsigned long frame = std::strtoul(part.c_str(), &end, 10);
        // The number must end right at the colon and be at least 1: "3:/tmp/a.png" is kept, while
        // "3a:x", "0:x" and ":x" are skipped.
        if (end != part.c_str() + colon || frame == 0)
            continue;
        grabs_.emplace_back(unsigned(frame), part.substr(colon + 1));
    }
}

bool ovTestHookLists::fault(std::string_view kind, std::string_view name) const
{
    for (const std::string& fault : faults_) {
        const std::string_view entry = fault;
        if (entry.size() == kind.size() + 1 + name.size() && entry.substr(0, kind.size()) == kind &&
            entry[kind.size()] == ':' && entry.substr(kind.size() + 1) == name)
            return true;
    }
    return false;
}

const std::string* ovTestHookLists::faultArgument(std::string_view kind) const
{
    for (const std::string& fault : faults_)
        if (fault.size() > kind.size() && std::string_view(fault).substr(0, kind.size()) == kind &&
            fault[kind.size()] == ':')
            return &fault;
    return nullptr;
}

const std::string* ovTestHookLists::grabPathForFrame(unsigned frame) const
{
    for (const auto& [grabFrame, path] : grabs_)
        if (grabFrame == frame)
            return &path;
    return nullptr;
}

namespace ovTestHooks {

int timerCheckClockRate()
{
    // Read once: the check runs twice per contest run, and the rate must not
    // change between its two readings.
    static const int rate = rateFromEnvironment("OV_TEST_TIMER_RATE");
    return rate;
}

int checkIntervalRate()
{
    static const int rate = rateFromEnvironment("OV_TEST_CHECK_RATE");
    return rate;
}

bool fault(const char* kind, const char* name)
{
    if (!kind || !name)
        return false;
    return lists().fault(kind, name);
}

std::string faultArgument(const char* kind)
{
    if (!kind)
        return {};
    const std::string* entry = lists().faultArgument(kind);
    // Strips "<kind>:" from the entry: kind "reset" and entry "reset:12" give "12".
    return entry ? entry->substr(std::char_traits<char>::length(kind) + 1) : std::string();
}

std::string grabPathForFrame(unsigned frame)
{
    const std::string* path = lists().grabPathForFrame(frame);
    return path ? *path : std::string();
}

void setFaults(const std::string& list) { lists().setFaults(list); }
void setGrabs(const std::string& list) { lists().setGrabs(list); }

} // namespace ovTestHooks
} // namespace Orvane_nsp

#endif
