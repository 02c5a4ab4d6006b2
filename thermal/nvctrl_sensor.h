#pragma once
#include "thermal/gpu_sensor.h"

#include <memory>

namespace thermal {

// The NVIDIA X driver's NV-CONTROL extension, the source the driver's control
// panel reads: the core temperature of GPU 0. It keeps a connection of its own
// to the X display named by $DISPLAY, so it never shares the toolkit's
// connection and can be read from any one thread at a time.
class NvctrlSensor final : public GpuSensor {
public:
    // None when the program's display is not X, there is no X display to
    // connect to, or the server has no NV-CONTROL extension (any X server
    // without the NVIDIA driver).
    static std::unique_ptr<NvctrlSensor> open();
    ~NvctrlSensor() override;
    NvctrlSensor(const NvctrlSensor&) = delete;
    NvctrlSensor& operator=(const NvctrlSensor&) = delete;

    // The extension's value, a signed number of degrees; 0 when the query fails.
    float readCelsius() override;

private:
    struct Connection;
    explicit NvctrlSensor(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

} // namespace thermal
