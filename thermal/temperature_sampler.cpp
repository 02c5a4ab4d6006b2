/*
 * Takes the run's temperature readings on the log's schedule, and also notes each one in relaxed
 * atomics that other threads read.
 */
#include "thermal/temperature_sampler.h"

#include "thermal/temperature_source.h"

void PublishedTemperature::note(float celsius)
{
    // A negative or NaN reading is stored as 0, so readers see none, and the highest value never
    // drops.
    const float reading = celsius > 0.0f ? celsius : 0.0f;
    latest_.store(reading, std::memory_order_relaxed);
    if (reading > highest_.load(std::memory_order_relaxed))
        highest_.store(reading, std::memory_order_relaxed);
}

void TemperatureSampler::write(std::string_view cardName, float celsius, double seconds)
{
    // opened_ is set before open() is tried, so a file that cannot be created is not tried again.
    if (!opened_) {
        opened_ = true;
        writer_.open(path_, cardName);
    }
    writer_.writeSample(celsius, seconds);
}

float TemperatureSampler::sample(TemperatureSource& source, TemperatureState& state, std::string_view cardName)
{
    if (!(state.current > 0.0f))
        return state.current;
    state.current = source.read();
    published_.note(state.current);
    write(cardName, state.current, state.elapsedSeconds);
    return state.current;
}

void TemperatureSampler::track(TemperatureSource& source, TemperatureState& state, bool logToFile,
                           std::string_view cardName)
{
    if (!(state.current > 0.0f))
        return;
    // Example: with the last sample at 10.0 s, an elapsed time of 11.0 s takes no reading; 11.02 s
    // takes one.
    if (!(state.elapsedSeconds - state.lastSampleSeconds > 1.0))
        return;
    state.lastSampleSeconds = state.elapsedSeconds;
    state.current = source.read();
    published_.note(state.current);
    history_.push_back(state.current);
    if (logToFile)
        write(cardName, state.current, state.elapsedSeconds);
}
