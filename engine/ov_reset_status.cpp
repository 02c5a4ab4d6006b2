/*
 * Looks up the driver's graphics reset status query for a context made with reset notification and
 * translates its answer into ovResetStatus::Status. attach must run with the context current
 * before poll is useful; a failed attach or detach leaves query_ null, and poll then reports
 * NoReset.
 */
#include "engine/ov_reset_status.h"

#include "engine/ov_trace_mgr.h"

#include <QOpenGLContext>

namespace Orvane_nsp {

namespace {
constexpr unsigned glGuiltyContextReset = 0x8253;
constexpr unsigned glInnocentContextReset = 0x8254;
constexpr unsigned glUnknownContextReset = 0x8255;
} // namespace

void ovResetStatus::attach(QOpenGLContext* context)
{
    // Cleared first, so an attach that fails never keeps a query found for an earlier context.
    query_ = nullptr;
    if (!context || !context->format().testOption(QSurfaceFormat::ResetNotification)) {
        ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, "no reset notification: GPU resets are not seen");
        return;
    }
    // The core name (OpenGL 4.5), else the extensions' own.
    for (const char* name : {"glGetGraphicsResetStatus", "glGetGraphicsResetStatusARB", "glGetGraphicsResetStatusKHR"})
        if ((query_ = reinterpret_cast<GetGraphicsResetStatus>(context->getProcAddress(name))))
            break;
    // A context that asked for notification but whose driver exposes none of the three names
    // leaves watching() false.
    ovTraceMgr::getInstance()->logTrace(OV_TRACE_LEVEL::Info, query_ ? "reset notification: GPU resets are watched"
                                                                     : "reset notification without its query");
}

void ovResetStatus::detach() { query_ = nullptr; }

ovResetStatus::Status ovResetStatus::poll() const
{
    if (!query_)
        return Status::NoReset;
    // Any other answer, including the no-reset one, maps to NoReset.
    switch (query_()) {
    case glGuiltyContextReset:
        return Status::GuiltyReset;
    case glInnocentContextReset:
        return Status::InnocentReset;
    case glUnknownContextReset:
        return Status::UnknownReset;
    default:
        return Status::NoReset;
    }
}

} // namespace Orvane_nsp
