#pragma once

namespace platform {
class DisplayModes;
}

// Restores the display mode once if a full-screen run changed it: when asked
// to, or at the latest when the guard goes out of scope, so that no way out of
// the program leaves the desktop in the run's mode.
class DisplayModeGuard {
public:
    // `changed` is the flag the full-screen window sets when it switches the
    // mode; the guard clears it when it restores.
    DisplayModeGuard(platform::DisplayModes& modes, bool& changed) : modes_(modes), changed_(changed) {}
    ~DisplayModeGuard() { restore(); }
    DisplayModeGuard(const DisplayModeGuard&) = delete;
    DisplayModeGuard& operator=(const DisplayModeGuard&) = delete;

    void restore();

private:
    platform::DisplayModes& modes_;
    bool& changed_;
};
