// A stand-in for the NVIDIA management library, built as libnvidia-ml.so.1 in
// a directory of its own, with the few entry points the program uses. What it
// answers comes from the environment at each call, so one test can change it
// between readings:
//   FAKE_NVML_TEMPERATURE  degrees of GPU 0; unset: the reading fails
//   FAKE_NVML_INIT_FAILS   set: the library does not start
#include <cstdlib>

namespace {

int started = 0;
int deviceRecord = 0;
void* const gpu0 = &deviceRecord;

constexpr int success = 0;
constexpr int uninitialized = 1;
constexpr int invalidArgument = 2;
constexpr int notSupported = 3;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int nvmlInit_v2()
{
    if (std::getenv("FAKE_NVML_INIT_FAILS"))
        return uninitialized;
    ++started;
    return success;
}

__attribute__((visibility("default"))) int nvmlShutdown()
{
    if (started == 0)
        return uninitialized;
    --started;
    return success;
}

__attribute__((visibility("default"))) int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** device)
{
    if (started == 0)
        return uninitialized;
    if (index != 0 || !device)
        return invalidArgument;
    *device = gpu0;
    return success;
}

// Only GPU 0's core sensor (NVML_TEMPERATURE_GPU, 0) answers.
__attribute__((visibility("default"))) int nvmlDeviceGetTemperature(void* device, int sensor, unsigned* celsius)
{
    if (started == 0)
        return uninitialized;
    if (device != gpu0 || sensor != 0 || !celsius)
        return invalidArgument;
    const char* value = std::getenv("FAKE_NVML_TEMPERATURE");
    if (!value)
        return notSupported;
    *celsius = unsigned(std::strtoul(value, nullptr, 10));
    return success;
}

// For the tests: how many starts are not yet shut down.
__attribute__((visibility("default"))) int fakeNvmlStartedCount() { return started; }

} // extern "C"
