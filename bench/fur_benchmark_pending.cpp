// The fur scene's calls into work that is not in this build yet: the
// post-processing pass and its effect file, GPU temperatures (sources, log,
// graph) and screenshots. Each does nothing, or answers "none", until its
// work lands; the scene already calls them at the right moments.
#include "bench/fur_benchmark.h"

#include "bench/fur_geometry.h"

// The effect file may choose the cube; until it is read, the torus.
int32_t FurBenchmark::meshShape() const { return int32_t(FurShape::Torus); }

void FurBenchmark::setUpPostProcessing() {}
bool FurBenchmark::postProcessingActive() const { return false; }
void FurBenchmark::beginPostProcessingPass() {}
void FurBenchmark::renderPostProcessing() {}

// No temperature source yet: readings are 0, which switches tracking off.
void FurBenchmark::loadTemperatureSources() {}
float FurBenchmark::readTemperature() { return 0.0f; }
void FurBenchmark::trackTemperature() {}
void FurBenchmark::drawTemperatureGraph() {}
float FurBenchmark::sampleTemperature() { return 0.0f; }

void FurBenchmark::takeScreenshot() {}
