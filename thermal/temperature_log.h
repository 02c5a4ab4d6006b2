#pragma once

class TemperatureSource;

// The run's temperature readings over time. Nothing is recorded or written
// yet; the frame and the run accounting already call it where readings
// belong.
class TemperatureLog {
public:
    // The reading for the start and end of a Benchmarking run: a new one when
    // the sensor has given one before (`current` above 0). Writes nothing and
    // answers 0, no reading, for now.
    float sample(TemperatureSource& source, float current);
    // Once per frame of a Stability Test, between the overlay's text lines:
    // takes a reading when more than a second has passed since the last one.
    // Takes none for now.
    void track(TemperatureSource& source, float elapsedSeconds, float& lastSampleSeconds, float& current);
};
