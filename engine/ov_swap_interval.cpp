#include "engine/ov_swap_interval.h"

#include "engine/orvane.h"
#include "engine/ov_glx_query.h"
#include "engine/ov_test_hooks.h"

#include <QOpenGLContext>

namespace Orvane_nsp {

int ovCurrentContextSwapInterval::appliedSwapInterval() const
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return ovSwapIntervalUnknown;
    // Off screen nothing is swapped, so nothing waits for a refresh.
    if (Orvane::getInstance()->isOffscreen())
        return 0;
    // A driver setting that keeps vertical sync on whatever is asked.
    if (ovTestHooks::fault("vsync", "forced"))
        return 1;
    int interval = 0;
    if (ovQueryCurrentDrawableSwapInterval(interval))
        return interval;
    return context->format().swapInterval();
}

} // namespace Orvane_nsp
