// The cost of generating the fur layer textures (the costly part of the scene
// build): ten layers straight into the engine's texture buffers. Without an
// OpenGL context the upload at bind is skipped, so this is the CPU work alone.
#include "bench/fur_textures.h"
#include "engine/orvane.h"

#include <benchmark/benchmark.h>

namespace {

void createFurTextures(benchmark::State& state, bool xtreme)
{
    for (auto _ : state) {
        state.PauseTiming();
        Orvane_nsp::ovTextureMgr::getInstance()->clear();
        const FurConstants constants = furConstants(xtreme);
        std::vector<Orvane_nsp::ovTexture*> textures(size_t(constants.furTextureCount), nullptr);
        state.ResumeTiming();
        createFurTextures(constants, textures);
        benchmark::DoNotOptimize(textures.data());
    }
    state.counters["dots"] = xtreme ? 3299996 : 1924996;
}

void BM_CreateFurTextures(benchmark::State& state) { createFurTextures(state, false); }
void BM_CreateFurTexturesXtreme(benchmark::State& state) { createFurTextures(state, true); }

} // namespace

BENCHMARK(BM_CreateFurTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateFurTexturesXtreme)->Unit(benchmark::kMillisecond);
