#pragma once

namespace Orvane_nsp {

// The PCI ids of the renderer behind the current GLX context, through
// GLX_MESA_query_renderer. False when the context is no GLX context or the
// driver lacks the extension; a renderer that is no PCI device (software
// rendering) answers -1 for both.
bool ovQueryCurrentContextPciIds(int& vendorId, int& deviceId);

} // namespace Orvane_nsp
