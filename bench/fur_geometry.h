#pragma once
#include <cstdint>

// The shapes and motion of the fur and inner meshes for a run.

enum class FurShape : int32_t { Torus = 1, Cube = 2 };

struct FurMeshShape {
    bool box;
    float a, b, c; // torus: ring and tube radius; box: edge lengths
    int32_t s1, s2, s3; // torus: s1 subdivisions; box: the three subdivisions
};

struct FurGeometry {
    FurMeshShape fur;
    FurMeshShape inner;
    bool spin;    // auto-spin; otherwise turned once by 90 degrees about x, facing the camera
    bool stretch; // scaled by the aspect ratio along x
};

// runMode as RunSettings holds it: Benchmarking always draws the torus; the
// cube only in a Stability Test. Stability Test with Xtreme Burning: fatter or
// larger meshes, no spin, and a stretch when the aspect ratio is above 1.
FurGeometry furGeometry(int32_t runMode, bool xtremeBurning, FurShape shape, float aspect);

// width / height; a height below 1 gives the width itself (never a division by zero).
float sceneAspect(int32_t width, int32_t height);
