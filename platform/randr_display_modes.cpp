#include "platform/randr_display_modes.h"

#include <algorithm>

namespace platform {
namespace {

constexpr unsigned rotatedQuarterTurn = 2 | 8; // RR_Rotate_90 | RR_Rotate_270

std::optional<RandrCrtc> findCrtc(const std::vector<RandrCrtc>& crtcs, RandrId id)
{
    for (const RandrCrtc& crtc : crtcs)
        if (crtc.id == id)
            return crtc;
    return std::nullopt;
}

// The smallest screen that holds every CRTC.
std::pair<int, int> extentOf(const std::vector<RandrCrtc>& crtcs)
{
    int width = 0, height = 0;
    for (const RandrCrtc& crtc : crtcs) {
        width = std::max(width, crtc.x + crtc.width);
        height = std::max(height, crtc.y + crtc.height);
    }
    return {width, height};
}

// `size` grown per side to at least width x height; the physical size grows
// with it so the density stays the same.
RandrScreenSize grownTo(const RandrScreenSize& size, int width, int height)
{
    RandrScreenSize grown = size;
    grown.width = std::max(size.width, width);
    grown.height = std::max(size.height, height);
    grown.widthMm = int(long(size.widthMm) * grown.width / std::max(1, size.width));
    grown.heightMm = int(long(size.heightMm) * grown.height / std::max(1, size.height));
    return grown;
}

} // namespace

RandrDisplayModes::RandrDisplayModes(std::unique_ptr<RandrScreen> screen) : screen_(std::move(screen)) {}

RandrDisplayModes::~RandrDisplayModes() { restore(); }

std::optional<DisplayMode> RandrDisplayModes::current()
{
    std::lock_guard lock(mutex_);
    if (auto output = screen_->primaryOutput()) {
        if (auto crtc = findCrtc(screen_->activeCrtcs(), output->crtc))
            return DisplayMode{crtc->width, crtc->height};
    }
    // No lit output: the screen itself is all there is to go by.
    if (auto size = screen_->screenSize())
        return DisplayMode{size->width, size->height};
    return std::nullopt;
}

bool RandrDisplayModes::switchTo(int width, int height)
{
    std::lock_guard lock(mutex_);
    auto output = screen_->primaryOutput();
    if (!output) {
        auto size = screen_->screenSize();
        return size && size->width == width && size->height == height;
    }
    auto crtc = findCrtc(screen_->activeCrtcs(), output->crtc);
    auto size = screen_->screenSize();
    if (!crtc || !size)
        return false;
    if (crtc->width == width && crtc->height == height)
        return true;
    // The fastest refresh among the modes of exactly that size.
    const RandrMode* best = nullptr;
    for (const RandrMode& mode : output->modes)
        if (mode.width == width && mode.height == height && (!best || mode.refreshHz > best->refreshHz))
            best = &mode;
    if (!best)
        return false;
    if (!saved_)
        saved_ = Saved{*crtc, *size};
    RandrCrtc wanted = *crtc;
    wanted.mode = best->id;
    // A monitor turned a quarter covers the mode's height across.
    const bool quarterTurn = (wanted.rotation & rotatedQuarterTurn) != 0;
    wanted.width = quarterTurn ? best->height : best->width;
    wanted.height = quarterTurn ? best->width : best->height;
    return placeCrtc(wanted);
}

void RandrDisplayModes::restore()
{
    std::lock_guard lock(mutex_);
    if (!saved_)
        return;
    const Saved saved = *saved_;
    saved_.reset();
    auto crtc = findCrtc(screen_->activeCrtcs(), saved.crtc.id);
    if (crtc && !(*crtc == saved.crtc))
        placeCrtc(saved.crtc);
    // Back to the old screen size, or as near as the CRTCs now allow.
    auto size = screen_->screenSize();
    if (!size)
        return;
    auto [needWidth, needHeight] = extentOf(screen_->activeCrtcs());
    RandrScreenSize target = saved.screen;
    if (target.width < needWidth || target.height < needHeight)
        target = grownTo(saved.screen, needWidth, needHeight);
    if (!(target == *size))
        screen_->setScreenSize(target);
}

bool RandrDisplayModes::placeCrtc(const RandrCrtc& wanted)
{
    std::vector<RandrCrtc> crtcs = screen_->activeCrtcs();
    auto size = screen_->screenSize();
    auto target = std::find_if(crtcs.begin(), crtcs.end(), [&](const RandrCrtc& c) { return c.id == wanted.id; });
    if (!size || target == crtcs.end())
        return false;
    // Where the CRTC will reach, the other CRTCs as they are.
    *target = wanted;
    auto [needWidth, needHeight] = extentOf(crtcs);
    const RandrScreenSize before = *size;
    if (needWidth > before.width || needHeight > before.height) {
        if (!screen_->setScreenSize(grownTo(before, needWidth, needHeight)))
            return false;
    }
    if (screen_->setCrtc(wanted))
        return true;
    // Refused: the screen goes back to the size it had.
    if (auto now = screen_->screenSize(); now && !(*now == before))
        screen_->setScreenSize(before);
    return false;
}

} // namespace platform
