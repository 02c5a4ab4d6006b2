/*
 * Checks describeMachine, which fills a SystemSummary from an ovHardwareCaps built on hand-set
 * answers, and the warning that buildSystemSummary shows. machine() gives a baseline that each
 * case changes in one point. describe() builds the caps on the stack and returns the summary with
 * the warning flag. The expected texts fix the rules: which driver version text is used for each
 * vendor id, how many processors are counted, which source names the renderer, how memory is shown
 * in mebibytes, how long texts are cut at 255 bytes, and what an absent hardware object leaves.
 */
#include "ui/messages.h"
#include "records/run_settings.h"
#include "app/instances.h"
#include "app/machine_description.h"
#include "engine/ov_hardware_caps.h"
#include "engine/ov_renderer.h"
#include "tests/support/message_recorder.h"

#include <gtest/gtest.h>

#include <cstring>

using Orvane_nsp::ovHardwareAnswers;
using Orvane_nsp::ovHardwareCaps;

namespace {

// A machine with an installed driver, a device id the adapter list lacks and
// plain answers everywhere else; each case changes what it is about.
ovHardwareAnswers machine(int vendorId)
{
    ovHardwareAnswers a;
    a.vendorId = vendorId;
    a.deviceId = 0x1234;
    a.driversInstalled = true;
    a.glRenderer = "Model From Renderer";
    a.displayDeviceString = "Display Device";
    a.driversVersion = "4.6.0 Generic 1.2";
    a.driversDate = "2024-05-01";
    a.cpuName = "Test CPU";
    a.cpuSpeedMHz = 3400;
    // 3 × 1024³ bytes, shown below as "3072 Mb".
    a.physicalMemory = 3221225472ull;
    a.osName = "Test OS 1";
    return a;
}

struct Described {
    SystemSummary summary;
    bool warningDue = false;
};

Described describe(const ovHardwareAnswers& answers, int msaa = 0)
{
    Described d;
    // The caps object lives only during the call. describeMachine receives a pointer to it, not a
    // registered renderer.
    const ovHardwareCaps caps(answers);
    d.warningDue = describeMachine(d.summary, &caps, msaa);
    return d;
}

} // namespace

TEST(SystemSummary, NvidiaDriverTextsAndProcessorCount)
{
    ovHardwareAnswers a = machine(0x10de);
    a.nvidiaDriversVersion = "535.104.05";
    a.nvidiaGpuCount = 2;
    Described d = describe(a, 4);
    // The format is prefix, vendor version, then the driver date in parentheses.
    EXPECT_STREQ(d.summary.drivers, "ForceWare 535.104.05 (2024-05-01)");
    EXPECT_EQ(d.summary.active_gpus, 2);
    EXPECT_EQ(d.summary.gpu_vendor_id, 0x10de);
    EXPECT_EQ(d.summary.gpu_device_id, 0x1234);
    EXPECT_EQ(d.summary.msaa_samples, 4);
    EXPECT_FALSE(d.warningDue);

    // Without its own version text the generic rule speaks ...
    a.nvidiaDriversVersion.clear();
    // A count of 0 is reported as 1, as checked two lines below.
    a.nvidiaGpuCount = 0;
    d = describe(a);
    EXPECT_STREQ(d.summary.drivers, "4.6.0 Generic 1.2 (2024-05-01)");
    EXPECT_EQ(d.summary.active_gpus, 1) << "0 active processors count as 1";
    // ... and without any driver text, nothing is installed.
    a.driversVersion.clear();
    EXPECT_STREQ(describe(a).summary.drivers, "not installed");
}

TEST(SystemSummary, AmdDriverTextsAndTheSlowdownReleases)
{
    ovHardwareAnswers a = machine(0x1002);
    a.amdCatalystVersion = "0";
    // With the version "0", only the release text appears after the prefix. A version other than
    // "0" is shown as "version - release", as in the loop below.
    a.amdCatalystRelease = "4.6 (Compatibility Profile) Mesa 23.1.0";
    a.amdGpuCount = 2;
    Described d = describe(a);
    EXPECT_STREQ(d.summary.drivers, "Catalyst 4.6 (Compatibility Profile) Mesa 23.1.0 (2024-05-01)");
    EXPECT_FALSE(d.warningDue);
    EXPECT_EQ(d.summary.active_gpus, 2);

    a.amdCatalystRelease = "8.542";
    for (const char* version : {"08.8", "08.9", "08.10", "08.11", "08.12", "09.1"}) {
        a.amdCatalystVersion = version;
        d = describe(a);
        EXPECT_TRUE(d.warningDue) << version;
        EXPECT_EQ(std::string(d.summary.drivers), std::string("Catalyst ") + version + " - 8.542 (2024-05-01)");
    }
    // The match is on the exact text: "8.10" and "08.100" do not warn although "08.10" does, and
    // an empty version does not warn.
    for (const char* version : {"08.100", "8.10", "09.10", "09.2", ""}) {
        a.amdCatalystVersion = version;
        EXPECT_FALSE(describe(a).warningDue) << version;
    }
    // The generic driver text plays no part for this vendor.
    a.amdCatalystVersion = "0";
    a.driversVersion.clear();
    EXPECT_STREQ(describe(a).summary.drivers, "Catalyst 8.542 (2024-05-01)");
}

TEST(SystemSummary, OtherVendorsUseTheGenericTextAndCountAsOneProcessor)
{
    // -1 is included as well, so a vendor that is not reported also takes the generic path.
    for (int vendor : {0x8086, 0x1af4, -1}) {
        ovHardwareAnswers a = machine(vendor);
        a.nvidiaGpuCount = 3; // not asked for other vendors
        a.amdGpuCount = 3;
        Described d = describe(a);
        EXPECT_STREQ(d.summary.drivers, "4.6.0 Generic 1.2 (2024-05-01)") << vendor;
        EXPECT_EQ(d.summary.active_gpus, 1) << vendor;
        EXPECT_EQ(d.summary.gpu_vendor_id, vendor);
    }
}

TEST(SystemSummary, RendererNameFromTheAdapterListOrTheDisplayDevice)
{
    ovHardwareAnswers a = machine(0x10de);
    // Without an adapter index, the display device text is used even though the renderer string is
    // known.
    EXPECT_STREQ(describe(a).summary.renderer, "Display Device") << "not in the list, although the model is known";
    a.adapterIndex = 17;
    a.adapterName = "GA102 [GeForce RTX 3080]";
    EXPECT_STREQ(describe(a).summary.renderer, "GA102 [GeForce RTX 3080]");

    // Without drivers, the renderer string is used, and when that is empty too, the text is
    // "unknown".
    a.driversInstalled = false;
    Described d = describe(a);
    EXPECT_STREQ(d.summary.renderer, "Model From Renderer");
    EXPECT_STREQ(d.summary.drivers, "not installed");
    a.glRenderer.clear();
    EXPECT_STREQ(describe(a).summary.renderer, "unknown");
}

TEST(SystemSummary, ProcessorMemoryAndSystemTexts)
{
    ovHardwareAnswers a = machine(0x8086);
    Described d = describe(a);
    EXPECT_STREQ(d.summary.cpu, "Test CPU");
    EXPECT_STREQ(d.summary.cpu_speed, "3400 MHz");
    EXPECT_EQ(d.summary.cpu_mhz, 3400);
    EXPECT_STREQ(d.summary.system_memory, "3072 Mb");
    EXPECT_STREQ(d.summary.os, "Test OS 1");

    struct {
        uint64_t bytes;
        const char* text;
    } memories[] = {
        {1048575ull, "0 Mb"},
        {1048576ull, "1 Mb"},
        {4294967295ull, "4095 Mb"},
        {4294967296ull, "4096 Mb"},       // where a 32-bit count would have stopped
        {68719476736ull, "65536 Mb"},     // 64 GiB
        {1ull << 62, "2147483647 Mb"},    // beyond the form's range: the largest it can show
    };
    for (const auto& m : memories) {
        a.physicalMemory = m.bytes;
        EXPECT_STREQ(describe(a).summary.system_memory, m.text) << m.bytes;
    }
}

TEST(SystemSummary, LongTextsAreCutToTheFieldNeverOverflowed)
{
    ovHardwareAnswers a = machine(0x10de);
    a.displayDeviceString = std::string(300, 'R');
    a.cpuName = std::string(254, 'C') + "\xc3\xa9" + "tail"; // an "é" across the 255th byte
    a.osName = std::string(255, 'O');
    // A 250-digit version with its prefix and date runs past 255 bytes. The cut keeps the start,
    // which the prefix check below confirms.
    a.nvidiaDriversVersion = std::string(250, '5');
    Described d = describe(a);
    EXPECT_EQ(std::strlen(d.summary.renderer), 255u);
    EXPECT_EQ(std::strlen(d.summary.cpu), 254u) << "the cut falls before the whole character";
    EXPECT_EQ(std::string(d.summary.os), a.osName) << "exactly 255 fit";
    EXPECT_EQ(std::strlen(d.summary.drivers), 255u);
    EXPECT_EQ(std::string(d.summary.drivers).rfind("ForceWare 555", 0), 0u);
}

TEST(SystemSummary, WithoutAHardwareObjectEveryAnswerIsEmpty)
{
    SystemSummary summary;
    // The stale text and the msaa value show that every field is overwritten even when there is no
    // hardware object.
    std::snprintf(summary.cpu, sizeof summary.cpu, "stale");
    summary.msaa_samples = 8;
    EXPECT_FALSE(describeMachine(summary, nullptr, 2));
    EXPECT_EQ(summary.gpu_vendor_id, -1);
    EXPECT_EQ(summary.gpu_device_id, -1);
    EXPECT_STREQ(summary.renderer, "unknown");
    EXPECT_STREQ(summary.drivers, "not installed");
    EXPECT_STREQ(summary.cpu, "");
    EXPECT_STREQ(summary.cpu_speed, "0 MHz");
    EXPECT_STREQ(summary.system_memory, "0 Mb");
    EXPECT_STREQ(summary.os, "");
    EXPECT_EQ(summary.msaa_samples, 2);
    EXPECT_EQ(summary.active_gpus, 1);

    // Ids an earlier answer set are kept when no object answers now.
    summary.gpu_vendor_id = 0x10de;
    // Only the two ids survive a call without hardware. Every text field is reset.
    describeMachine(summary, nullptr, 0);
    EXPECT_EQ(summary.gpu_vendor_id, 0x10de);
}

TEST(SystemSummary, TheSlowdownWarningShowsUnlessTheOptionTurnedItOff)
{
    ovHardwareAnswers a = machine(0x1002);
    a.amdCatalystVersion = "08.10";
    a.amdCatalystRelease = "8.542";
    // A renderer local to this test is registered as the instance, so buildSystemSummary reads
    // these answers. It is unregistered at the end so that later tests never see a pointer to it.
    Orvane_nsp::ovRenderer renderer;
    renderer.setHardwareCaps(std::make_unique<ovHardwareCaps>(a));
    Orvane_nsp::ovRenderer::m_pInstance = &renderer;
    testsupport::MessageRecorder messages;
    std::vector<std::string> warnings;
    auto collectWarnings = [&] {
        for (const auto& box : messages.boxes()) {
            EXPECT_EQ(box.kind, platform::MessageKind::Warning);
            warnings.push_back(box.text);
        }
        messages.clear();
    };

    // Both runs start from setDefaults(2), so they differ only in the extra option.
    runSettings.setDefaults(2);
    runSettings.parseCommandLine("/nogui");
    buildSystemSummary();
    collectWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], driverSlowdownWarningText());
    EXPECT_EQ(warnings[0].rfind("Your version of Catalyst graphics drivers slows down the GPU with Tuftrun.\n\r"
                                "Rename Tuftrun.exe (f.exe is okay) to crack Catalyst protection ;)\n\r\n\rSee\n\r\t"
                                "https://tuftrun.example/",
                                0),
              0u);
    EXPECT_NE(warnings[0].find("\n\rand\n\r\thttps://tuftrun.example/"), std::string::npos);
    const std::string ending = "\n\rfor more information.";
    EXPECT_EQ(warnings[0].substr(warnings[0].size() - ending.size()), ending);
    // Saved so the second run can show that the option silences the message but leaves the driver
    // text unchanged.
    const std::string drivers = systemSummary.drivers;

    warnings.clear();
    runSettings.setDefaults(2);
    runSettings.parseCommandLine("/nogui /disable_catalyst_warning");
    buildSystemSummary();
    collectWarnings();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(std::string(systemSummary.drivers), drivers);

    Orvane_nsp::ovRenderer::m_pInstance = nullptr;
}
