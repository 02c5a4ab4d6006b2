#include "thermal/temperature_graph.h"

void TemperatureGraph::draw() {}
