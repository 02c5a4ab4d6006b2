/*
 * Takes a run's temperature readings on its schedule, keeps the Stability Test history and writes
 * readings to the log, whose writer is opened at the first write.
 */
#include "thermal/temperature_log.h"

#include "thermal/temperature_source.h"

void TemperatureLog::write(std::string_view cardName, float celsius, double seconds)
{
    if (!opened_) {
        opened_ = true;
        writer_.open(path_, cardName);
    }
    writer_.writeSample(celsius, seconds);
}

float TemperatureLog::sample(TemperatureSource& source, TemperatureState& state, std::string_view cardName)
{
    // A current value of 0, below 0 or NaN means sampling is off; it is answered unchanged.
    if (!(state.current > 0.0f))
        return state.current;
    state.current = source.read();
    write(cardName, state.current, state.elapsedSeconds);
    return state.current;
}

void TemperatureLog::track(TemperatureSource& source, TemperatureState& state, bool logToFile,
                           std::string_view cardName)
{
    if (!(state.current > 0.0f))
        return;
    // Strictly more than a second: 1.0 s after the last sample is not enough yet.
    if (!(state.elapsedSeconds - state.lastSampleSeconds > 1.0))
        return;
    state.lastSampleSeconds = state.elapsedSeconds;
    state.current = source.read();
    history_.push_back(state.current);
    if (logToFile)
        write(cardName, state.current, state.elapsedSeconds);
}
