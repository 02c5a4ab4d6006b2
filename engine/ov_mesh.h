#pragma once
#include "engine/ov_object.h"

namespace Orvane_nsp {

// A mesh built from a shape.
class ovMesh : public ovObject {
public:
    using ovObject::ovObject;

    // A torus lying in the x-z plane, a ring around the y axis: `ringRadius`
    // from the centre to the middle of the tube, `tubeRadius` of the tube.
    // `subdivisions` n gives 4n segments around the ring and 2n around the
    // tube (n = 20: 6400 triangles). The texture repeats four times around
    // the ring and once around the tube, which keeps its texels square.
    void buildTorus(float ringRadius, float tubeRadius, int subdivisions);
    // A box centred on the origin with edge lengths along x, y and z, each
    // face divided into a grid of the subdivisions along its two edges. Faces
    // have their own vertices (flat normals) and texture coordinates 0 to 1.
    void buildBox(float sizeX, float sizeY, float sizeZ, int divisionsX, int divisionsY, int divisionsZ);

    static constexpr int maxSubdivisions = 512;
};

} // namespace Orvane_nsp
