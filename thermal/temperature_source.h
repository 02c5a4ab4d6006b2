#pragma once

// Where the graphics processor's temperature comes from. No sensor is read
// yet: every reading is 0, which means "no reading" and leaves temperature
// tracking off for the whole run.
class TemperatureSource {
public:
    // Looks for the sensors the machine offers (called once, while the scene
    // is built).
    void load();
    // Degrees Celsius; 0 or less means no reading.
    float read();
};
