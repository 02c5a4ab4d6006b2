/*
 * Writes formatted trace lines to one file under a mutex that guards both the level filter and the
 * file. The file is opened by the first message that passes the filter and is flushed after every
 * line.
 */
#include "engine/ov_trace_mgr.h"

#include <cstdarg>
#include <ctime>

namespace Orvane_nsp {

ovTraceMgr::~ovTraceMgr()
{
    if (file_)
        std::fclose(file_);
}

void ovTraceMgr::setTraceLevel(OV_TRACE_LEVEL level)
{
    std::lock_guard lock(mutex_);
    level_ = level;
}

void ovTraceMgr::setFileName(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    fileName_ = path;
}

void ovTraceMgr::logTrace(OV_TRACE_LEVEL level, const char* format, ...)
{
    if (!format)
        return;
    std::lock_guard lock(mutex_);
    // Lower numbers are more severe: at the default Error only level 1 is written, and at Warning
    // levels 1 to 3 are.
    if (level > level_)
        return;
    if (!file_)
        file_ = std::fopen(fileName_.c_str(), "w");
    if (!file_)
        return;
    std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::fprintf(file_, "[%s] [%d] ", stamp, int(level));
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace Orvane_nsp
