/*
 * Turns a RunChecks into exit statuses and terminal text. The formatting functions read its counts
 * and the errors it kept. CheckErrorLines remembers how many errors it has written, and each poll
 * from the main thread writes only the newly published ones. Polls can therefore come at any rate
 * while the rendering thread keeps adding errors.
 */
#include "scores/check_report.h"

#include "records/version.h"

#include <cinttypes>

int exitStatusWithChecks(int status, const RunChecks& checks)
{
    if (checks.gpuReset())
        return exitGpuReset;
    if (checks.errors() > 0)
        return exitRenderingErrors;
    return status;
}

std::string checkErrorLine(uint32_t number, const CheckError& error)
{
    char text[192] = {};
    std::snprintf(text, sizeof text,
                  "%s: rendering error %" PRIu32 ": the check frame at %.1f s differs from the first in %" PRIu64
                  " pixel%s.",
                  productName, number, error.time_s, error.pixels, error.pixels == 1 ? "" : "s");
    return text;
}

std::string checkSummaryLine(const RunChecks& checks)
{
    const uint32_t errors = checks.errors();
    if (errors == 0)
        return {};
    char first[48] = {};
    // errorsKept is zero when prepare never sized the error list; the time of the first error is
    // then left out rather than read.
    if (checks.errorsKept() > 0)
        std::snprintf(first, sizeof first, " (first at %.1f s)", checks.error(0).time_s);
    char text[256] = {};
    std::snprintf(text, sizeof text,
                  "%s: %" PRIu32 " of %" PRIu32 " check frames differed from the first%s: the GPU rendered wrong "
                  "pixels.",
                  productName, errors, checks.checks(), first);
    return text;
}

std::string gpuResetMessage(const RunChecks& checks)
{
    char text[256] = {};
    std::snprintf(text, sizeof text,
                  "The GPU was reset by its driver after %.0f s.\n\rThe run was stopped there; its logs hold "
                  "what came before.",
                  checks.gpuResetTime_s());
    return text;
}

void CheckErrorLines::poll()
{
    // Entries below the count read here are complete, because errorFound writes an entry before
    // its release store of the count.
    const uint32_t found = checks_.errors();
    if (written_ == found) // the usual case: nothing new, nothing to flush
        return;
    for (; written_ < found; ++written_) {
        std::fputs(lineStart_.c_str(), stream_);
        // Errors past errorCapacity have no entry, so they get a line with their number only.
        if (written_ < checks_.errorsKept())
            std::fputs((checkErrorLine(written_ + 1, checks_.error(written_)) + "\n").c_str(), stream_);
        else
            std::fprintf(stream_, "%s: rendering error %" PRIu32 ".\n", productName, written_ + 1);
    }
    std::fflush(stream_);
}
