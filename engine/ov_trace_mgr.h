#pragma once
#include "engine/ov_types.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace Orvane_nsp {

// The engine's trace log: a text file of its own in the current directory,
// opened (and truncated) at the first message of the process.
class ovTraceMgr {
public:
    static ovTraceMgr* getInstance();
    static constexpr const char* defaultFileName = "orvane_trace.log";

    void setTraceLevel(OV_TRACE_LEVEL level);
    void logTrace(OV_TRACE_LEVEL level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // For tests: write to another file from now on.
    void setFileName(const std::string& path);
    ~ovTraceMgr();

private:
    friend class ovEngineContext; // the one instance lives there
    ovTraceMgr() = default;
    mutable std::mutex mutex_;
    OV_TRACE_LEVEL level_ = OV_TRACE_LEVEL::Error;
    std::string fileName_ = defaultFileName;
    FILE* file_ = nullptr;
};

} // namespace Orvane_nsp
