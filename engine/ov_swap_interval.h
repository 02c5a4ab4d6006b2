#pragma once

namespace Orvane_nsp {

// Nothing tells the swap interval (no context current).
inline constexpr int ovSwapIntervalUnknown = -1;

// How many display refreshes each buffer swap waits for, as the driver
// applied it to the window being rendered to; 0 is no vertical sync.
class ovSwapIntervalReader {
public:
    virtual ~ovSwapIntervalReader() = default;
    virtual int appliedSwapInterval() const = 0;
};

// Reads it for the context current on this thread, after it was made current
// with its window (that is when the interval is applied): on GLX from the
// driver (see ovQueryCurrentDrawableSwapInterval); elsewhere (EGL has no
// query for it) the swap interval of the context's actual format.
class ovCurrentContextSwapInterval final : public ovSwapIntervalReader {
public:
    int appliedSwapInterval() const override;
};

} // namespace Orvane_nsp
