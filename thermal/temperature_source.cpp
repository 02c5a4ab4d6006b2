#include "thermal/temperature_source.h"

void TemperatureSource::load() {}

float TemperatureSource::read() { return 0.0f; }
