/*
 * Turns the engine's hardware answers into the fixed-size text fields of a SystemSummary and
 * decides whether the driver-slowdown warning is due. describeMachine fills a summary it is given,
 * so any answers can be fed to it. buildSystemSummary feeds it the running renderer's answers and
 * the shared summary, then shows the warning if the run settings allow it. Every text goes through
 * copyText or formatText, which cut it to the field's size.
 */
#include "app/machine_description.h"

#include "app/instances.h"
#include "ui/messages.h"
#include "records/run_settings.h"
#include "records/web_addresses.h"
#include "engine/orvane.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

using Orvane_nsp::ovHardwareCaps;

// Copies at most N-1 bytes and the terminating zero. A cut never splits a
// multi-byte UTF-8 character, so the shortened text still reads.
template <size_t N>
void copyText(char (&field)[N], const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    if (length > N - 1) {
        length = N - 1;
        // Backs up over UTF-8 continuation bytes (10xxxxxx) so that the cut lands on a character's
        // first byte. For example, with N = 4 and the text "ab€" (€ takes three bytes), length 5
        // becomes 3. text[3] is a continuation byte, so length drops to 2 and the field holds
        // "ab".
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Declared on its own so that the printf-format attribute lets the compiler check each call's
// arguments against its format.
template <size_t N>
void formatText(char (&field)[N], const char* format, ...) __attribute__((format(printf, 2, 3)));

template <size_t N>
void formatText(char (&field)[N], const char* format, ...)
{
    // Formatted whole first, then cut like any other text.
    char whole[4 * N];
    va_list args;
    va_start(args, format);
    std::vsnprintf(whole, sizeof whole, format, args);
    va_end(args);
    copyText(field, whole);
}

bool isSlowingCatalystRelease(const char* version)
{
    // An exact string match against a fixed list, so any other release, or another spelling of the
    // same one, gives false.
    for (const char* release : {"08.8", "08.9", "08.10", "08.11", "08.12", "09.1"})
        if (std::strcmp(version, release) == 0)
            return true;
    return false;
}

} // namespace

bool describeMachine(SystemSummary& summary, const ovHardwareCaps* caps, int msaaSamples)
{
    // Without a hardware-information object every question still gets its
    // empty answer.
    static const ovHardwareCaps noAnswers;
    const ovHardwareCaps& hw = caps ? *caps : noAnswers;

    if (caps) {
        summary.gpu_vendor_id = caps->getDisplayDeviceVendorID();
        summary.gpu_device_id = caps->getDisplayDeviceID();
    }
    // The ids are saved before the reset so that they survive it. With no caps, they keep whatever
    // the summary held before the call.
    const int vendorId = summary.gpu_vendor_id;
    const int deviceId = summary.gpu_device_id;
    summary = SystemSummary{};
    summary.gpu_vendor_id = vendorId;
    summary.gpu_device_id = deviceId;

    bool catalystWarningDue = false;
    // These defaults stay whenever no branch below finds a better answer.
    copyText(summary.renderer, "unknown");
    copyText(summary.drivers, "not installed");

    if (!hw.areGraphicsDriversInstalled()) {
        const char* model = hw.getHardwareModelStr();
        if (model && *model)
            copyText(summary.renderer, model);
    } else {
        // A negative index means the device is not in the GPU database, so the display device's
        // own string names it.
        const int index = hw.GPU_DB_GetIndexFromDeviceID();
        copyText(summary.renderer, index >= 0 ? hw.GPU_DB_GetAdapterName(index) : hw.getDisplayDeviceString());

        const auto genericDrivers = [&] {
            const char* version = hw.getDriversStr();
            if (version && *version)
                formatText(summary.drivers, "%s (%s)", version, hw.getDriversDate());
        };
        switch (hw.getGPUVendor()) {
        case Orvane_nsp::OV_GPU_VENDOR_NVIDIA: {
            const char* version = hw.NVIDIA_ControlPanelData_GetDriversVersionStr();
            if (version && *version)
                formatText(summary.drivers, "ForceWare %s (%s)", version, hw.getDriversDate());
            else
                genericDrivers();
            break;
        }
        case Orvane_nsp::OV_GPU_VENDOR_AMD: {
            std::string text = "Catalyst ";
            const char* version = hw.GPU_Get_ATI_CatalystVersionString();
            // A version of "0" leaves out the version, its " - " separator and the warning check,
            // giving "Catalyst <release> (<date>)".
            if (std::strcmp(version, "0") != 0) {
                text += version;
                text += " - ";
                catalystWarningDue = isSlowingCatalystRelease(version);
            }
            text += hw.GPU_Get_ATI_CatalystReleaseVersionString();
            text += " (";
            text += hw.getDriversDate();
            text += ")";
            copyText(summary.drivers, text.c_str());
            break;
        }
        default:
            genericDrivers();
            break;
        }
    }

    copyText(summary.cpu, hw.CPU_GetName());
    summary.cpu_mhz = hw.CPU_GetSpeedMHz();
    formatText(summary.cpu_speed, "%d MHz", summary.cpu_mhz);
    // Whole mebibytes of a 64-bit byte count: a 32-bit count would stop every
    // machine with 4 GiB or more at 4095.
    const unsigned long long mebibytes = hw.CPU_GetPhysicalMemory() >> 20;
    // The count is clamped to INT_MAX so that it fits the %d. For example, 8 GiB is 8589934592
    // bytes, and 8589934592 >> 20 gives "8192 Mb".
    formatText(summary.system_memory, "%d Mb", mebibytes > unsigned(INT_MAX) ? INT_MAX : int(mebibytes));
    copyText(summary.os, hw.OS_GetName());

    summary.msaa_samples = msaaSamples;

    summary.active_gpus = 0;
    if (hw.getGPUVendor() == Orvane_nsp::OV_GPU_VENDOR_NVIDIA)
        summary.active_gpus = hw.NVIDIA_ControlPanelData_GetNumGPUs();
    else if (hw.getGPUVendor() == Orvane_nsp::OV_GPU_VENDOR_AMD)
        summary.active_gpus = hw.ATI_GetNumGPUs();
    // A vendor that is not asked, or a count of 0, still reports one GPU.
    if (summary.active_gpus == 0)
        summary.active_gpus = 1;
    return catalystWarningDue;
}

std::string driverSlowdownWarningText()
{
    return std::string("Your version of Catalyst graphics drivers slows down the GPU with Tuftrun.\n\r"
                       "Rename Tuftrun.exe (f.exe is okay) to crack Catalyst protection ;)\n\r\n\rSee\n\r\t") +
           web::driverSlowdownArticle + "\n\rand\n\r\t" + web::driverSlowdownFollowUp + "\n\rfor more information.";
}

void buildSystemSummary()
{
    using Orvane_nsp::ovRenderer;
    // With no renderer instance, the description runs on no caps and a multisample count of 0.
    ovRenderer* renderer = ovRenderer::m_pInstance;
    const ovHardwareCaps* caps = renderer ? renderer->getHardwareCaps() : nullptr;
    const bool warningDue = describeMachine(systemSummary, caps, renderer ? renderer->getMsaaSamples() : 0);
    // The warning needs both the settings' consent and a matching Catalyst release.
    if (runSettings.catalyst_warning && warningDue)
        showWarning("%s", driverSlowdownWarningText().c_str());
}
