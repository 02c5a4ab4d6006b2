#include "thermal/hwmon_sensor.h"

#include "platform/sysfs.h"

#include <charconv>

namespace thermal {

float celsiusOfMillidegrees(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    long millidegrees = 0;
    auto [last, error] = std::from_chars(begin, end, millidegrees);
    if (error != std::errc() || (last != end && *last != '\n'))
        return 0.0f;
    return float(double(millidegrees) / 1000.0);
}

float HwmonSensor::readCelsius()
{
    auto text = platform::readSmallFile(file_, 64);
    return text ? celsiusOfMillidegrees(*text) : 0.0f;
}

} // namespace thermal
