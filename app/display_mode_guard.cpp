/*
 * Restores the display mode at most once, keyed on the changed flag the full-screen window sets.
 */
#include "app/display_mode_guard.h"

#include "platform/display_modes.h"

void DisplayModeGuard::restore()
{
    if (!changed_)
        return;
    // Cleared before restoring, so a later call, such as the destructor's, does nothing.
    changed_ = false;
    modes_.restore();
}
