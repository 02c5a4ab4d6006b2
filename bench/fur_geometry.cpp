/*
 * Picks the shapes and motion of the fur and inner meshes from a run's mode, its burning switch
 * and the chosen shape.
 */
#include "bench/fur_geometry.h"

#include "records/run_settings.h"

namespace {
constexpr FurMeshShape torus(float ring, float tube, int32_t subdivisions)
{
    return {false, ring, tube, 0.0f, subdivisions, 0, 0};
}
constexpr FurMeshShape box(float edge, int32_t subdivisions)
{
    return {true, edge, edge, edge, subdivisions, subdivisions, subdivisions};
}
} // namespace

FurGeometry furGeometry(int32_t runMode, bool xtremeBurning, FurShape shape, float aspect)
{
    const bool stability = runMode != int32_t(RunMode::Benchmarking);
    // The cube is honoured only outside Benchmarking: a Benchmarking run asking for FurShape::Cube
    // still gets the torus.
    const bool cube = stability && shape == FurShape::Cube;
    FurGeometry geometry{};
    if (stability && xtremeBurning) {
        geometry.fur = cube ? box(90.0f, 8) : torus(50.0f, 18.0f, 20);
        // Each inner mesh is slightly smaller than its fur mesh; for example, a tube radius of
        // 17.5 sits under 18.
        geometry.inner = cube ? box(89.5f, 4) : torus(49.0f, 17.5f, 50);
        geometry.spin = false;
        geometry.stretch = aspect > 1.0f;
    } else {
        geometry.fur = cube ? box(70.0f, 4) : torus(50.0f, 15.0f, 20);
        geometry.inner = cube ? box(69.5f, 4) : torus(49.5f, 14.5f, 50);
        geometry.spin = true;
        geometry.stretch = false;
    }
    return geometry;
}

float sceneAspect(int32_t width, int32_t height)
{
    // Example: 1920x1080 gives about 1.78, and a height of 0 returns 1920.
    return height < 1 ? float(width) : float(width) / float(height);
}
