#include "thermal/nvctrl_sensor.h"

// Qt before Xlib, whose macros (Bool, Status) break Qt's headers.
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <NVCtrl/NVCtrl.h>
#include <NVCtrl/NVCtrlLib.h>

#include <cstdlib>

namespace thermal {

namespace {

// The program's windows are on an X server. Under another windowing system a
// connection to $DISPLAY could reach a compatibility X server (or start one on
// demand) that never has the NVIDIA extension. Without a toolkit application
// (tools, tests) $DISPLAY alone decides.
bool displayIsX()
{
    if (QGuiApplication::instance() && QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const char* name = std::getenv("DISPLAY");
    return name && *name;
}

} // namespace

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
    if (!displayIsX())
        return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(std::getenv("DISPLAY"));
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
