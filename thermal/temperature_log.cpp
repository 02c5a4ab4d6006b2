#include "thermal/temperature_log.h"

float TemperatureLog::sample(TemperatureSource&, float) { return 0.0f; }

void TemperatureLog::track(TemperatureSource&, float, float&, float&) {}
