/*
 * Works out which DRM card the OpenGL renderer runs on. identifyGpu tries four tests in falling
 * certainty: the context's PCI ids, the kernel driver that the renderer's vendor and name point
 * to, the boot display, and finally every card. It stops at the first test that keeps any card and
 * records that test in match. Each test filters through cardsWhere, which moves boot-display cards
 * to the front and otherwise keeps the number order.
 */
#include "platform/gpu_identity.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace platform {

namespace {

bool containsNoCase(std::string_view text, std::string_view part)
{
    // Each char is converted through unsigned char, so bytes above 127 remain valid arguments to
    // tolower.
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

// nouveau's Mesa renderer is the chip's name: "NV134", "NVE7".
bool isNouveauChipName(std::string_view renderer)
{
    // For example, "NVE7" and "NV134" pass, while "NV" alone and "NVIDIA" fail because 'I' is not
    // a hex digit.
    if (renderer.size() < 3 || renderer.substr(0, 2) != "NV")
        return false;
    return std::all_of(renderer.begin() + 2, renderer.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

template <typename Keep>
std::vector<DrmCard> cardsWhere(const std::vector<DrmCard>& cards, Keep keep)
{
    std::vector<DrmCard> chosen;
    std::copy_if(cards.begin(), cards.end(), std::back_inserter(chosen), keep);
    // Of two cards that fit alike, the firmware's display is the likelier one.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const DrmCard& a, const DrmCard& b) { return a.bootDisplay && !b.bootDisplay; });
    return chosen;
}

} // namespace

std::vector<std::string_view> kernelDriversOfRenderer(std::string_view glVendor, std::string_view glRenderer)
{
    // Software renderers are tested first, so they never fall through to the vendor tests below
    // and get no driver.
    if (containsNoCase(glRenderer, "llvmpipe") || containsNoCase(glRenderer, "softpipe"))
        return {};
    if (containsNoCase(glVendor, "nouveau") || containsNoCase(glRenderer, "nouveau") || isNouveauChipName(glRenderer))
        return {"nouveau"};
    // The nouveau tests come first, so only a renderer that is not nouveau and names NVIDIA as its
    // vendor maps to the "nvidia" driver.
    if (containsNoCase(glVendor, "NVIDIA"))
        return {"nvidia"};
    // Whole names, in their own case: "ati" hides in "Corporation".
    if (glVendor.find("AMD") != std::string_view::npos || glVendor.find("ATI Technologies") != std::string_view::npos ||
        containsNoCase(glRenderer, "Radeon") || glRenderer.find("AMD ") != std::string_view::npos)
        return {"amdgpu", "radeon"};
    if (containsNoCase(glVendor, "Intel") || containsNoCase(glRenderer, "Intel"))
        return {"i915", "xe"};
    return {};
}

GpuIdentity identifyGpu(const std::vector<DrmCard>& cards, const RendererHint& renderer)
{
    GpuIdentity identity;
    if (cards.empty())
        return identity;
    if (renderer.pciVendorId >= 0) {
        identity.candidates = cardsWhere(cards, [&](const DrmCard& card) {
            // A device id of -1 from the context matches any device of that vendor.
            return card.pciVendorId == renderer.pciVendorId &&
                   (renderer.pciDeviceId < 0 || card.pciDeviceId == renderer.pciDeviceId);
        });
        identity.match = GpuMatch::ContextIds;
    }
    // An empty result, such as ids that belong to no listed card, falls through to the driver
    // test.
    if (identity.candidates.empty()) {
        const auto drivers = kernelDriversOfRenderer(renderer.glVendor, renderer.glRenderer);
        identity.candidates = cardsWhere(cards, [&](const DrmCard& card) {
            // When the renderer maps to no known driver, the list is empty and no card passes this
            // test.
            return !card.driver.empty() && std::find(drivers.begin(), drivers.end(), card.driver) != drivers.end();
        });
        identity.match = GpuMatch::Driver;
    }
    if (identity.candidates.empty()) {
        identity.candidates = cardsWhere(cards, [](const DrmCard& card) { return card.bootDisplay; });
        identity.match = GpuMatch::BootDisplay;
    }
    if (identity.candidates.empty()) {
        // cards is known to be non-empty here, so after this step candidates is never empty and
        // match is never None.
        identity.candidates = cards;
        identity.match = GpuMatch::FirstCard;
    }
    return identity;
}

} // namespace platform
