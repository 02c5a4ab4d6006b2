/*
 * Builds a four-vertex, two-triangle rectangle and draws it in overlay space. The constructor
 * fills the normals, texture coordinates and white colour. setSize, setVertexPosition and
 * stretchRight move corners, and each marks the vertices changed and recomputes the bounds.
 * render() places the quad by its tripod x and y, then draws once per shader material, or once in
 * plain vertex colour when it has none.
 */
#include "engine/ov_quad.h"

#include "engine/ov_material.h"
#include "engine/ov_renderer.h"

#include <QOpenGLFunctions_2_0>

#include <algorithm>

namespace Orvane_nsp {

ovQuad::ovQuad(std::string name) : ovObject(std::move(name))
{
    auto& vertices = meshData_.vertices();
    vertices.resize(4);
    // Picture rows start at the top (texture coordinate t = 0).
    const float texCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        ovVertex& vertex = vertices[size_t(i)];
        vertex = {};
        vertex.normal[2] = 1.0f;
        vertex.texCoord[0] = texCoords[i][0];
        vertex.texCoord[1] = texCoords[i][1];
        std::fill(vertex.color, vertex.color + 4, uint8_t(255));
    }
    // Two triangles, 0-2-1 and 1-2-3, share the diagonal from corner 1 to corner 2.
    meshData_.indices() = {0, 2, 1, 1, 2, 3};
    setSize(1.0f, 1.0f);
}

void ovQuad::setSize(float width, float height)
{
    // The corners sit at half sizes around the centre: setSize(200, 100) puts them at x ±100 and y
    // ±50.
    const float w = width * 0.5f, h = height * 0.5f;
    const float corners[4][2] = {{-w, h}, {w, h}, {-w, -h}, {w, -h}};
    for (int i = 0; i < 4; ++i)
        setVertexPosition(i, corners[i][0], corners[i][1], 0.0f);
}

void ovQuad::setVertexPosition(int index, float x, float y, float z)
{
    // Indices outside 0 to 3 are ignored without a trace.
    if (index < 0 || index > 3)
        return;
    float* position = meshData_.vertices()[size_t(index)].position;
    position[0] = x;
    position[1] = y;
    position[2] = z;
    meshData_.markVerticesChanged();
    updateBounds();
}

void ovQuad::stretchRight(float dx)
{
    auto& vertices = meshData_.vertices();
    // Only the right corners move, so the width grows by dx.
    vertices[1].position[0] += dx;
    vertices[3].position[0] += dx;
    meshData_.markVerticesChanged();
    updateBounds();
}

ovVector4 ovQuad::getVertexPosition(int index) const
{
    if (index < 0 || index > 3)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const float* position = meshData_.vertices()[size_t(index)].position;
    return {position[0], position[1], position[2], 1.0f};
}

void ovQuad::render(float)
{
    // Without a renderer or its GL functions, nothing is drawn.
    ovRenderer* renderer = ovRenderer::m_pInstance;
    if (!renderer || !renderer->gl())
        return;
    // What the quad changes (its material's state, the arrays) ends with
    // the overlay.
    const ovVector4& p = tripod_.getPosition();
    ovMatrix4 place;
    // Only x and y of the tripod position go into the translation; z and the orientation are not
    // used.
    place.at(0, 3) = p.x;
    place.at(1, 3) = p.y;
    renderer->beginOverlay(place);
    ovGlState& state = renderer->glState();
    renderer->bindVertexData(&meshData_);
    renderer->bindIndexData(&meshData_);
    auto drawPass = [&](ovMaterial* material) {
        using Cap = ovGlState::Cap;
        if (material) {
            material->applyAll(OV_RENDER_PASS_TYPE::Main);
        } else { // plain vertex colour
            state.setEnabled(Cap::Lighting, false);
            state.setTexturing(state.activeTexture(), false);
            state.setEnabled(Cap::Blend, false);
            state.setEnabled(Cap::AlphaTest, false);
        }
        // Overlays never touch depth, whatever their material says.
        state.setEnabled(Cap::DepthTest, false);
        state.setDepthMask(false);
        state.useProgram(0);
        renderer->drawMeshData(&meshData_);
    };
    // With no material, the quad still draws once in vertex colour.
    if (shader_.getMaterialCount() == 0)
        drawPass(nullptr);
    for (int i = 0; i < shader_.getMaterialCount(); ++i)
        drawPass(shader_.getMaterial(i));
    renderer->unbindIndexData(&meshData_);
    renderer->unbindVertexData(&meshData_);
    renderer->endOverlay();
}

} // namespace Orvane_nsp
