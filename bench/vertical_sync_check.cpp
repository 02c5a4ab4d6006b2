/*
 * Reads the swap interval the driver applied and logs it; any interval other than 0 also sends a
 * warning to the trace log and to the given stream.
 */
#include "bench/vertical_sync_check.h"

#include "engine/ov_swap_interval.h"
#include "engine/ov_trace_mgr.h"

using namespace Orvane_nsp;

int checkVerticalSyncOff(const ovSwapIntervalReader& reader, FILE* terminal)
{
    const int interval = reader.appliedSwapInterval();
    ovTraceMgr* trace = ovTraceMgr::getInstance();
    // Returned at once, so an unknown interval is neither logged as applied nor warned about.
    if (interval == ovSwapIntervalUnknown) {
        trace->logTrace(OV_TRACE_LEVEL::Info, "render window: swap interval unknown");
        return interval;
    }
    trace->logTrace(OV_TRACE_LEVEL::Info, "render window: swap interval %d applied", interval);
    if (interval != 0) {
        trace->logTrace(OV_TRACE_LEVEL::Warning, "%s (swap interval %d)", verticalSyncStillOnText, interval);
        // With a null stream the warning goes only to the trace log.
        if (terminal) {
            std::fprintf(terminal, "%s\n", verticalSyncStillOnText);
            std::fflush(terminal);
        }
    }
    return interval;
}
