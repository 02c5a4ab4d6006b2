/*
 * Caps the request at maxSamples, or returns 0 when nothing is requested, the window already
 * multisamples or support is missing.
 */
#include "engine/ov_multisampling.h"

#include <algorithm>

namespace Orvane_nsp {

int ovFramebufferSamples(int requested, int windowSamples, int maxSamples, bool framebufferObjects)
{
    if (requested <= 0 || windowSamples > 0 || !framebufferObjects || maxSamples <= 0)
        return 0;
    return std::min(requested, maxSamples);
}

} // namespace Orvane_nsp
