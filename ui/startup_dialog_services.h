#pragma once
#include "records/run_settings.h"
#include "ui/language_table.h"

#include <functional>
#include <memory>
#include <string>

// The multisample counts the graphics hardware offers, as the MSAA list reads
// them; tests put a fake in place of the engine's answers.
class MsaaCapabilities {
public:
    virtual ~MsaaCapabilities() = default;
    virtual int getNumMsaaSamples() const = 0;
    virtual int getMsaaSample(int index) const = 0;
};

// The renderer's hardware-capabilities object seen through MsaaCapabilities;
// none when the engine has no renderer or the renderer no such object.
std::unique_ptr<MsaaCapabilities> engineMsaaCapabilities();

// The web pages behind two of the dialog's web buttons; an empty address opens
// nothing. The third, the score list, is on the score server the settings
// name, like the score dialog's.
struct StartupWebAddresses {
    std::string homePage;
    std::string secondSitePage;
};

// Everything the startup dialog reads or writes outside itself: the records it
// fills, and the services that come from other
// parts of the program are left empty by default and must be connected by the
// caller (see app/startup_dialog_wiring.h).
struct StartupDialogServices {
    StartupDialogServices(RunSettings& settings, LanguageState& languages)
        : settings(settings), languages(languages)
    {
    }

    RunSettings& settings;
    LanguageState& languages;
    // Null: the renderer has no hardware-capabilities object ("NONE" only).
    const MsaaCapabilities* msaaCaps = nullptr;
    // Whether the chosen run may start; a refusal has been told to the user.
    // Empty: every choice may start.
    std::function<bool(const RunSettings&)> runCanStart;
    // The contest run's timer check before the run; `aboutToWait` is called
    // just before the check blocks. Empty: nothing is checked or recorded.
    std::function<void(const RunSettings&, const std::function<void()>& aboutToWait)> preRunTimerCheck;
    // Restarts the precision timer before the hidden button's check.
    std::function<void()> restartTimer;
    // The timer sanity check: -1 no connection, 0 sane, 1 failed. Empty when
    // this build has none.
    std::function<int()> checkTimerSanity;
    // Opens a web address (openInShell).
    std::function<int(const char*)> openAddress;
    StartupWebAddresses addresses;
};
