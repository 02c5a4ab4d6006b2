#pragma once
#include "platform/gpu_identity.h"
#include "records/gpu_readings.h"
#include "thermal/gpu_sensor.h"
#include "thermal/telemetry_sampler.h"

#include <memory>

// Where the graphics processor's temperature and the other sensor values come
// from: the sensors of the card the OpenGL context runs on, found once while
// the scene is built and read about once a second by a sampler thread; the
// rendering thread only takes the newest reading.
class TemperatureSource {
public:
    // How long the scene build waits for the first reading: longer than any
    // driver answers, short enough that a hung one does not hold up the run.
    static constexpr std::chrono::milliseconds firstReadingWait{3000};

    // Finds the sensors of `gpu` (the engine's identity of the renderer's
    // card; `rendererPciVendorId` tells the maker when there is no DRM device)
    // and starts sampling them. Once per process: a source that has a sensor
    // keeps it.
    void load(const platform::GpuIdentity& gpu, int rendererPciVendorId);
    // The same for the machine's cards matched to these PCI ids (-1 when
    // unknown: the boot display's card is used).
    void load(int pciVendorId, int pciDeviceId);
    // A given sensor in place of the machine's, read at every call and never
    // sampled (tests of the sampling schedules).
    void use(std::unique_ptr<thermal::GpuSensor> sensor);
    // Degrees Celsius; 0 or less means no reading (also before load).
    float read();
    // Everything the newest reading knows (rendering thread). With a given
    // sensor: the temperature of the last read(), which alone asks it.
    GpuReadings readings();

private:
    void startSampling(thermal::TelemetrySampler::SensorOpener open);

    std::unique_ptr<thermal::GpuSensor> direct_;
    float lastDirect_ = 0.0f;
    std::unique_ptr<thermal::TelemetrySampler> sampler_;
};
