#pragma once

namespace Orvane_nsp {

// The PCI ids of the renderer behind the current GLX context, through
// GLX_MESA_query_renderer. False when the context is no GLX context or the
// driver lacks the extension; a renderer that is no PCI device (software
// rendering) answers -1 for both.
bool ovQueryCurrentContextPciIds(int& vendorId, int& deviceId);

// The swap interval the driver applies to the current GLX drawable: through
// GLX_MESA_swap_control where the driver lists it, else GLX_EXT_swap_control's
// GLX_SWAP_INTERVAL_EXT. False when the context is no GLX context or the
// driver lists neither.
bool ovQueryCurrentDrawableSwapInterval(int& interval);

} // namespace Orvane_nsp
