/*
 * Generates torus and box geometry into the object's mesh data, replacing its vertices, indices
 * and per-face materials. Each builder clears the material assignments first, because old face
 * numbers would no longer match. It then fills the vertex and index vectors through the references
 * meshData_ hands out. Finally it marks the data changed, so GPU buffers are refilled at the next
 * bind, and recomputes the bounding sphere with updateBounds. Every generated vertex is opaque
 * white.
 */
#include "engine/ov_mesh.h"

#include <algorithm>
#include <cmath>

namespace Orvane_nsp {

namespace {
// 2 pi in float.
constexpr float twoPi = 6.28318530717958647f;
}

void ovMesh::buildTorus(float ringRadius, float tubeRadius, int subdivisions)
{
    // Face materials refer to face numbers of the previous shape, so they go first.
    clearAllMaterials();
    auto& vertices = meshData_.vertices();
    auto& indices = meshData_.indices();
    vertices.clear();
    indices.clear();
    // Limited to 2..512, so the smallest torus has 8 ring and 4 tube segments.
    subdivisions = std::clamp(subdivisions, 2, maxSubdivisions);
    // Example: n = 20 gives 80 ring and 40 tube segments, 81 x 41 = 3321 vertices and 80 x 40 x 2
    // = 6400 triangles.
    const int ringSegments = subdivisions * 4;
    const int tubeSegments = subdivisions * 2;
    constexpr float ringRepeat = 4.0f;

    // One extra column and row: the seams carry their own texture coordinates.
    vertices.reserve(size_t(ringSegments + 1) * size_t(tubeSegments + 1));
    for (int i = 0; i <= ringSegments; ++i) {
        const float u = float(i) / float(ringSegments);
        // u runs 0 to 1 around the ring and turns about the y axis.
        const float cu = std::cos(u * twoPi), su = std::sin(u * twoPi);
        for (int j = 0; j <= tubeSegments; ++j) {
            const float v = float(j) / float(tubeSegments);
            const float cv = std::cos(v * twoPi), sv = std::sin(v * twoPi);
            // Distance from the y axis: ringRadius + tubeRadius on the outer equator (cv = 1) and
            // ringRadius - tubeRadius on the inner one.
            const float distance = ringRadius + tubeRadius * cv;
            ovVertex vertex{};
            vertex.position[0] = distance * cu;
            vertex.position[1] = tubeRadius * sv;
            vertex.position[2] = distance * su;
            // The normal points from the tube's centre circle to the vertex. It is unit length
            // without normalizing, since cv^2(cu^2 + su^2) + sv^2 = 1.
            vertex.normal[0] = cv * cu;
            vertex.normal[1] = sv;
            vertex.normal[2] = cv * su;
            // u goes from 0 to 1, so the s coordinate runs 0 to 4. Column i = ringSegments sits
            // where column 0 does but carries s = 4 instead of 0.
            vertex.texCoord[0] = u * ringRepeat;
            vertex.texCoord[1] = v;
            std::fill(vertex.color, vertex.color + 4, uint8_t(255));
            vertices.push_back(vertex);
        }
    }
    // Vertices are stored ring column by ring column, so vertex (i, j) has index i * stride + j.
    const uint32_t stride = uint32_t(tubeSegments + 1);
    indices.reserve(size_t(ringSegments) * size_t(tubeSegments) * 6);
    for (int i = 0; i < ringSegments; ++i)
        for (int j = 0; j < tubeSegments; ++j) {
            // a is vertex (i, j), a + 1 is the next one around the tube, and b is the same tube
            // position on the next column. Example with n = 20: stride 41, so i = 1, j = 0 gives a
            // = 41 and b = 82.
            const uint32_t a = uint32_t(i) * stride + uint32_t(j);
            const uint32_t b = a + stride; // next around the ring
            // Counter-clockwise seen from outside the tube.
            indices.insert(indices.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    meshData_.markChanged();
    updateBounds();
}

void ovMesh::buildBox(float sizeX, float sizeY, float sizeZ, int divisionsX, int divisionsY, int divisionsZ)
{
    clearAllMaterials();
    auto& vertices = meshData_.vertices();
    auto& indices = meshData_.indices();
    vertices.clear();
    indices.clear();
    // Each axis is limited to 1..512 divisions.
    const int divisions[3] = {std::clamp(divisionsX, 1, maxSubdivisions), std::clamp(divisionsY, 1, maxSubdivisions),
                              std::clamp(divisionsZ, 1, maxSubdivisions)};
    const float half[3] = {sizeX * 0.5f, sizeY * 0.5f, sizeZ * 0.5f};

    // Each face: its normal axis, the sign of the normal, and the two axes
    // across it chosen so that (u x v) points along the normal.
    struct Face {
        int normalAxis;
        float sign;
        int uAxis;
        int vAxis;
    };
    // Example: {0, 1, 1, 2} is the +x face with u along y and v along z, and y x z = +x. {0, -1,
    // 2, 1} has z x y = -x.
    constexpr Face faces[6] = {{0, 1.0f, 1, 2}, {0, -1.0f, 2, 1}, {1, 1.0f, 2, 0},
                               {1, -1.0f, 0, 2}, {2, 1.0f, 0, 1}, {2, -1.0f, 1, 0}};
    for (const Face& face : faces) {
        const int nu = divisions[face.uAxis];
        const int nv = divisions[face.vAxis];
        // Base index of this face's grid. Faces never share vertices, which gives the flat normals
        // and per-face 0..1 texture coordinates.
        const uint32_t first = uint32_t(vertices.size());
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j) {
                ovVertex vertex{};
                // s and t run 0 to 1 across the face, and each maps to -half..+half on its axis.
                const float s = float(i) / float(nu), t = float(j) / float(nv);
                vertex.position[face.normalAxis] = face.sign * half[face.normalAxis];
                vertex.position[face.uAxis] = (s * 2.0f - 1.0f) * half[face.uAxis];
                vertex.position[face.vAxis] = (t * 2.0f - 1.0f) * half[face.vAxis];
                // Only the normal axis gets a component; the other two stay zero from the
                // value-initialised vertex.
                vertex.normal[face.normalAxis] = face.sign;
                vertex.texCoord[0] = s;
                vertex.texCoord[1] = t;
                std::fill(vertex.color, vertex.color + 4, uint8_t(255));
                vertices.push_back(vertex);
            }
        const uint32_t stride = uint32_t(nv + 1);
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                const uint32_t a = first + uint32_t(i) * stride + uint32_t(j);
                const uint32_t b = a + stride;
                // b - a runs along u and (a + 1) - a along v, so each triangle's normal is u x v,
                // the face normal, and triangles wind counter-clockwise seen from outside.
                // Example: all divisions 1 gives 4 vertices and 2 triangles per face, 24 vertices
                // and 36 indices in total.
                indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
    }
    meshData_.markChanged();
    updateBounds();
}

} // namespace Orvane_nsp
