#include "thermal/nvctrl_sensor.h"

#include <X11/Xlib.h>
#include <NVCtrl/NVCtrl.h>
#include <NVCtrl/NVCtrlLib.h>

#include <cstdlib>

namespace thermal {

struct NvctrlSensor::Connection {
    Display* display = nullptr;

    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

std::unique_ptr<NvctrlSensor> NvctrlSensor::open()
{
    // Without a display name Xlib would still try a default one; a program
    // without X (Wayland alone, no display at all) has no such source.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(name);
    if (!connection->display)
        return nullptr;
    int eventBase = 0, errorBase = 0;
    if (!XNVCTRLQueryExtension(connection->display, &eventBase, &errorBase))
        return nullptr;
    return std::unique_ptr<NvctrlSensor>(new NvctrlSensor(std::move(connection)));
}

NvctrlSensor::NvctrlSensor(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

NvctrlSensor::~NvctrlSensor() = default;

float NvctrlSensor::readCelsius()
{
    int celsius = 0;
    if (!XNVCTRLQueryTargetAttribute(connection_->display, NV_CTRL_TARGET_TYPE_GPU, 0, 0,
                                     NV_CTRL_GPU_CORE_TEMPERATURE, &celsius))
        return 0.0f;
    return float(celsius);
}

} // namespace thermal
