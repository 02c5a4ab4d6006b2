#pragma once
#include "platform/drm_cards.h"

#include <string_view>
#include <vector>

namespace platform {

// What the OpenGL context says about the device it runs on. The texts are
// only read while the identity is worked out.
struct RendererHint {
    int pciVendorId = -1; // the context's PCI ids (GLX_MESA_query_renderer); -1 when it does not tell
    int pciDeviceId = -1;
    std::string_view glVendor;   // GL_VENDOR: "NVIDIA Corporation", "AMD", "Intel", "nouveau", "Mesa"
    std::string_view glRenderer; // GL_RENDERER: Mesa names its driver and chip there
};

// How the renderer's card was found, most certain first.
enum class GpuMatch {
    ContextIds,  // the context told its PCI ids
    Driver,      // the card's kernel driver is the one the renderer belongs to
    BootDisplay, // the firmware's display: a renderer that tells nothing (a software one)
    FirstCard,   // no card is marked as the boot display
    None,        // no DRM card at all
};

// The graphics processor the program runs on: one answer for the machine
// description and the sensors alike.
struct GpuIdentity {
    // The cards that may be the renderer's, most likely first (two cards of
    // one model cannot be told apart: the boot display comes first then).
    std::vector<DrmCard> candidates;
    GpuMatch match = GpuMatch::None;
    const DrmCard* card() const { return candidates.empty() ? nullptr : &candidates.front(); }
};

// The kernel drivers that can stand behind a renderer: {"nvidia"} for the
// NVIDIA GL driver, {"amdgpu", "radeon"} for Mesa's AMD drivers, {"i915",
// "xe"} for Intel's, {"nouveau"}; none for a software renderer (llvmpipe,
// softpipe) or one not known.
std::vector<std::string_view> kernelDriversOfRenderer(std::string_view glVendor, std::string_view glRenderer);

// Matches the renderer to its card: the card with the context's PCI ids when
// it tells them; else a card whose driver belongs to the renderer; else the
// boot display; else every card in number order.
GpuIdentity identifyGpu(const std::vector<DrmCard>& cards, const RendererHint& renderer);

} // namespace platform
