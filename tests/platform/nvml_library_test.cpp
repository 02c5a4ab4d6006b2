// The one NVML loader, on the test suite's stand-in library.
#include "platform/nvml_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::NvmlResult;

namespace {
// Built from FAKE_NVML_DIR, given by the build, and named as NVML's library is named.
const std::string fakeNvml = std::string(FAKE_NVML_DIR) + "/libnvidia-ml.so.1";
}

TEST(NvmlLibrary, DevicesByBusIdInEitherFormAndValuesAndErrors)
{
    setenv("FAKE_NVML_GPUS", "00000000:01:00.0,00000000:02:00.0", 1);
    setenv("FAKE_NVML_TEMPERATURE_0", "50", 1);
    setenv("FAKE_NVML_TEMPERATURE_1", "71", 1);
    setenv("FAKE_NVML_POWER", "GPU_IS_LOST", 1);
    unsetenv("FAKE_NVML_FAN");
    unsetenv("FAKE_NVML_INIT_FAILS");
    const auto library = platform::NvmlLibrary::open(fakeNvml.c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->deviceCount(), 2u);
    EXPECT_EQ(library->driverVersion(), "535.104.05");

    platform::NvmlDevice device = nullptr;
    ASSERT_EQ(library->deviceByPciBusId("0000:02:00.0", device), NvmlResult::Success) << "sysfs's form of the id";
    unsigned value = 0;
    EXPECT_EQ(library->temperature(device, value), NvmlResult::Success);
    EXPECT_EQ(value, 71u);
    EXPECT_EQ(library->powerUsage(device, value), NvmlResult::GpuIsLost);
    EXPECT_EQ(library->fanSpeed(device, value), NvmlResult::NotSupported);
    EXPECT_EQ(library->deviceByPciBusId("0000:09:00.0", device), NvmlResult::NotFound);

    for (const char* name : {"FAKE_NVML_GPUS", "FAKE_NVML_TEMPERATURE_0", "FAKE_NVML_TEMPERATURE_1", "FAKE_NVML_POWER"})
        unsetenv(name);
}

TEST(NvmlLibrary, AbsentBrokenOrNotStartingLibrariesAreNone)
{
    EXPECT_EQ(platform::NvmlLibrary::open("/nonexistent/libnvidia-ml.so.1"), nullptr);
    EXPECT_EQ(platform::NvmlLibrary::open("libm.so.6"), nullptr) << "no NVML entry points";
    setenv("FAKE_NVML_INIT_FAILS", "1", 1);
    // A failing init also yields nothing, not a half-started library.
    EXPECT_EQ(platform::NvmlLibrary::open(fakeNvml.c_str()), nullptr);
    unsetenv("FAKE_NVML_INIT_FAILS");
}
