/*
 * Scene classes: a tripod with position and orientation, nodes with event flags and auto-spin
 * angles, and mesh objects with per-face materials, plus a pool that owns nodes. Drawing runs from
 * render through an optional frustum test of the bounding sphere, loading the model matrix,
 * binding vertex and index data, and one draw per material group, then unbinding in reverse. Mesh
 * edits that take a target hand the call to that object with a null target. Edits that move
 * positions recompute the bounds that the frustum test reads.
 */
#include "engine/ov_object.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_gpu_shader.h"
#include "engine/ov_material.h"
#include "engine/ov_renderer.h"

#include <QOpenGLFunctions_2_0>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Orvane_nsp {

namespace {

// A zero-length vector is left at zero, not divided.
void normalize3(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// fmod keeps the sign of the angle, so negatives are shifted up one turn. Example: -30 gives 330
// and 725 gives 5.
float wrapDegrees(float angle)
{
    angle = std::fmod(angle, 360.0f);
    return angle < 0.0f ? angle + 360.0f : angle;
}

} // namespace

// w = 1 so the position works as a point.
void ovTripod::setPosition(float x, float y, float z) { position_ = {x, y, z, 1.0f}; }

void ovTripod::turn(const ovMatrix4& rotation, OV_TRANSFORM_SPACE space)
{
    // World multiplies on the left, turning about fixed world axes. Otherwise it multiplies on the
    // right, turning about the tripod's own current axes.
    orientation_ = space == OV_TRANSFORM_SPACE::World ? rotation * orientation_ : orientation_ * rotation;
}

// Turn about the x axis.
void ovTripod::pitch(float degrees, OV_TRANSFORM_SPACE space) { turn(ovMatrix4::rotation(degrees, 1, 0, 0), space); }

void ovShader::addMaterial(ovMaterial* material)
{
    // Null materials are not added.
    if (material)
        materials_.push_back(material);
}

ovMaterial* ovShader::getMaterial(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < int(materials_.size()) ? materials_[size_t(index)] : nullptr;
}

ovNode::ovNode(std::string name) : name_(std::move(name)) {}
ovNode::~ovNode() = default;

void ovNode::notifyEvent(OV_EVENT event, OV_BOOLEAN raised)
{
    // Events outside 0..OV_EVENT_COUNT - 1 are ignored.
    if (int(event) >= 0 && int(event) < OV_EVENT_COUNT)
        events_.set(size_t(event), raised != 0);
}

bool ovNode::isEventRaised(OV_EVENT event) const
{
    return int(event) >= 0 && int(event) < OV_EVENT_COUNT && events_.test(size_t(event));
}

// Rates are degrees per unit of the step passed to update.
void ovNode::setAutoSpinAngles(float x, float y, float z)
{
    spinRate_[0] = x;
    spinRate_[1] = y;
    spinRate_[2] = z;
}

void ovNode::getSpinAngles(float (&angles)[3]) const
{
    for (int axis = 0; axis < 3; ++axis)
        angles[axis] = spinAngle_[axis];
}

void ovNode::setSpinAngles(const float (&angles)[3])
{
    // Non-finite angles become 0; the others are wrapped into one turn.
    for (int axis = 0; axis < 3; ++axis)
        spinAngle_[axis] = std::isfinite(angles[axis]) ? wrapDegrees(angles[axis]) : 0.0f;
}

void ovNode::update(float step)
{
    // Spinning only advances while AutoSpin is raised. A NaN or infinite step is ignored so it
    // cannot spread into the angles.
    if (!isEventRaised(OV_EVENT::AutoSpin) || !std::isfinite(step))
        return;
    // Angles are kept within one turn so that a long run loses no precision.
    for (int axis = 0; axis < 3; ++axis)
        spinAngle_[axis] = wrapDegrees(spinAngle_[axis] + spinRate_[axis] * step);
}

ovMatrix4 ovNode::getModelMatrix() const
{
    const ovVector4& p = tripod_.getPosition();
    // Orientation first, then translation to the position.
    ovMatrix4 model = ovMatrix4::translation(p.x, p.y, p.z) * tripod_.getOrientation();
    // Skips three matrix builds when nothing has spun.
    if (spinAngle_[0] != 0.0f || spinAngle_[1] != 0.0f || spinAngle_[2] != 0.0f)
        model = model * ovMatrix4::rotation(spinAngle_[2], 0, 0, 1) * ovMatrix4::rotation(spinAngle_[1], 0, 1, 0) *
                ovMatrix4::rotation(spinAngle_[0], 1, 0, 0);
    return model;
}

void ovObject::initOriginalVertexData(OV_VERTEX_ATTRIB attribs, ovObject* target)
{
    // With a target, the work is done on that object instead of this one.
    if (target) {
        target->initOriginalVertexData(attribs, nullptr);
        return;
    }
    // The copy is of the current vertex array, so it follows whatever edits came before the call.
    original_ = meshData_.vertices();
    // Attributes not asked for are not part of the copy.
    for (ovVertex& vertex : original_) {
        // Texture coordinates and colours are always copied.
        if (!ovHasAttrib(attribs, OV_VERTEX_ATTRIB::Position))
            std::fill(vertex.position, vertex.position + 3, 0.0f);
        if (!ovHasAttrib(attribs, OV_VERTEX_ATTRIB::Normal))
            std::fill(vertex.normal, vertex.normal + 3, 0.0f);
    }
}

void ovObject::computeNormals(ovObject* target)
{
    if (target) {
        target->computeNormals(nullptr);
        return;
    }
    auto& vertices = meshData_.vertices();
    const auto& indices = meshData_.indices();
    // Normals are rebuilt from zero by adding up face normals.
    for (ovVertex& vertex : vertices)
        std::fill(vertex.normal, vertex.normal + 3, 0.0f);
    // A trailing group of fewer than three indices is skipped.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        // Triangles with an index past the vertex array are skipped.
        if (indices[i] >= vertices.size() || indices[i + 1] >= vertices.size() || indices[i + 2] >= vertices.size())
            continue;
        const float* a = vertices[indices[i]].position;
        const float* b = vertices[indices[i + 1]].position;
        const float* c = vertices[indices[i + 2]].position;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // Twice the face's area in length: larger faces weigh more.
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // The three corners get the same unnormalized face normal, so shared vertices average over
        // their faces by area.
        for (size_t k = 0; k < 3; ++k) {
            float* normal = vertices[indices[i + k]].normal;
            normal[0] += n[0];
            normal[1] += n[1];
            normal[2] += n[2];
        }
    }
    // A vertex used by no valid triangle keeps a zero normal.
    for (ovVertex& vertex : vertices)
        normalize3(vertex.normal);
    meshData_.markVerticesChanged();
}

void ovObject::averageNormals(float tolerance, ovObject* target)
{
    if (target) {
        target->averageNormals(tolerance, nullptr);
        return;
    }
    auto& vertices = meshData_.vertices();
    const size_t count = vertices.size();
    // The second test rejects negative and NaN tolerances.
    if (count == 0 || !(tolerance >= 0.0f))
        return;
    // Vertices are sorted by x, so the inner loop can stop once the x gap alone exceeds the
    // tolerance.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return vertices[a].position[0] < vertices[b].position[0]; });
    std::vector<uint32_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0u);
    // Union-find root with path halving: each step points i at its grandparent.
    auto root = [&](uint32_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    const float tolerance2 = tolerance * tolerance;
    // Vertices within the tolerance are joined, and so are chains of them. The ends of a chain can
    // end up merged even when they are farther apart than the tolerance.
    for (size_t i = 0; i < count; ++i) {
        const float* p = vertices[order[i]].position;
        for (size_t j = i + 1; j < count; ++j) {
            const float* q = vertices[order[j]].position;
            if (q[0] - p[0] > tolerance)
                break;
            const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
            if (dx * dx + dy * dy + dz * dz <= tolerance2)
                parent[root(order[j])] = root(order[i]);
        }
    }
    // Sum of the raw normals of each group, stored at the group root's slot.
    std::vector<float> sums(count * 3, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = root(uint32_t(i));
        for (int k = 0; k < 3; ++k)
            sums[r * 3 + size_t(k)] += vertices[i].normal[k];
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = root(uint32_t(i));
        float normal[3] = {sums[r * 3], sums[r * 3 + 1], sums[r * 3 + 2]};
        normalize3(normal);
        // If the group's normals cancel, for example two opposite ones, each vertex keeps its own
        // normal.
        if (normal[0] != 0.0f || normal[1] != 0.0f || normal[2] != 0.0f)
            std::copy(normal, normal + 3, vertices[i].normal);
    }
    meshData_.markVerticesChanged();
}

void ovObject::scaleVertices(float x, float y, float z, ovObject* target)
{
    if (target) {
        target->scaleVertices(x, y, z, nullptr);
        return;
    }
    // Any zero factor rejects the whole call, leaving the mesh unchanged.
    if (x == 0.0f || y == 0.0f || z == 0.0f)
        return; // would flatten the mesh and leave no normal
    for (ovVertex& vertex : meshData_.vertices()) {
        vertex.position[0] *= x;
        vertex.position[1] *= y;
        vertex.position[2] *= z;
        // Normals are divided by the scale, the inverse transpose of a diagonal scale, so they
        // stay perpendicular. Example: scaling y by 2 turns (0.707, 0.707, 0) into (0.707, 0.354,
        // 0) before normalizing.
        vertex.normal[0] /= x;
        vertex.normal[1] /= y;
        vertex.normal[2] /= z;
        normalize3(vertex.normal);
    }
    meshData_.markVerticesChanged();
    // Positions moved, so the bounding sphere is recomputed.
    updateBounds();
}

void ovObject::setRenderVertexAttribState(OV_VERTEX_ATTRIB attrib, OV_BOOLEAN on, ovObject* target)
{
    (target ? target : this)->meshData_.setRenderAttribState(attrib, on);
}

void ovObject::setVerticesColor(float red, float green, float blue, float alpha, ovObject* target)
{
    (target ? target : this)->meshData_.setVerticesColor(red, green, blue, alpha);
}

void ovObject::assignMaterialToFaces(const char* material, int firstFace, int lastFace)
{
    // Nothing happens for an unknown material name or a mesh with no faces.
    ovMaterial* found = ovMaterialMgr::getInstance()->getMaterial(material);
    const int faces = meshData_.getNumFaces();
    if (!found || faces == 0)
        return;
    // Entries already set keep their material, new ones start null, and extra ones go when the
    // mesh has fewer faces.
    faceMaterials_.resize(size_t(faces), nullptr);
    // The range is clamped to existing faces; firstFace > lastFace assigns nothing.
    firstFace = std::max(firstFace, 0);
    lastFace = std::min(lastFace, faces - 1);
    for (int face = firstFace; face <= lastFace; ++face)
        faceMaterials_[size_t(face)] = found;
}

void ovObject::commitMaterials()
{
    groups_.clear();
    auto& indices = meshData_.indices();
    const size_t faces = indices.size() / 3;
    // A size mismatch, such as no assignment since the mesh changed, leaves groups_ empty.
    // drawWithMaterials then uses the shader's material list.
    if (faceMaterials_.size() != faces)
        return;
    // Faces are regrouped by material, keeping their order within a material,
    // so that each material is one draw.
    std::vector<ovMaterial*> order;
    // Materials in order of first appearance.
    for (ovMaterial* material : faceMaterials_)
        if (material && std::find(order.begin(), order.end(), material) == order.end())
            order.push_back(material);
    std::vector<uint32_t> sorted;
    sorted.reserve(indices.size());
    std::vector<ovMaterial*> sortedMaterials;
    for (ovMaterial* material : order) {
        // Example: faces [A, none, B, A] become A0 A3 B2 none1, with groups A {0, 6} and B {6, 3}.
        const int first = int(sorted.size());
        for (size_t face = 0; face < faces; ++face) {
            if (faceMaterials_[face] != material)
                continue;
            sorted.insert(sorted.end(), indices.begin() + std::ptrdiff_t(face * 3),
                          indices.begin() + std::ptrdiff_t(face * 3 + 3));
            sortedMaterials.push_back(material);
        }
        groups_.push_back({material, first, int(sorted.size()) - first});
    }
    // Faces without a material are kept, last, and not drawn.
    for (size_t face = 0; face < faces; ++face)
        if (!faceMaterials_[face]) {
            sorted.insert(sorted.end(), indices.begin() + std::ptrdiff_t(face * 3),
                          indices.begin() + std::ptrdiff_t(face * 3 + 3));
            sortedMaterials.push_back(nullptr);
        }
    // faceMaterials_ is reordered the same way, so it still matches face by face and a second call
    // gives the same groups.
    indices = std::move(sorted);
    faceMaterials_ = std::move(sortedMaterials);
    meshData_.markChanged();
}

void ovObject::clearAllMaterials()
{
    faceMaterials_.clear();
    groups_.clear();
    // Also empties the shader's material list, which is what the fallback draw path uses.
    shader_.clearMaterialList();
}

void ovObject::applyModelTransform(OV_RENDER_PASS_TYPE)
{
    // Without a renderer nothing is loaded.
    if (ovRenderer* renderer = ovRenderer::m_pInstance)
        renderer->loadModelMatrix(getModelMatrix());
}

void ovObject::updateBounds()
{
    const auto& vertices = meshData_.vertices();
    // An empty mesh gets a zero sphere at the origin.
    if (vertices.empty()) {
        bounds_ = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    float low[3] = {vertices[0].position[0], vertices[0].position[1], vertices[0].position[2]};
    float high[3] = {low[0], low[1], low[2]};
    for (const ovVertex& vertex : vertices)
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], vertex.position[k]);
            high[k] = std::max(high[k], vertex.position[k]);
        }
    // The centre is the middle of the axis-aligned box. The radius is the distance to the farthest
    // vertex, so every vertex is inside the sphere.
    const float centre[3] = {(low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f, (low[2] + high[2]) * 0.5f};
    float radius2 = 0.0f;
    for (const ovVertex& vertex : vertices) {
        const float dx = vertex.position[0] - centre[0], dy = vertex.position[1] - centre[1],
                    dz = vertex.position[2] - centre[2];
        radius2 = std::max(radius2, dx * dx + dy * dy + dz * dz);
    }
    bounds_ = {centre[0], centre[1], centre[2], std::sqrt(radius2)};
}

bool ovObject::outsideView() const
{
    const ovRenderer* renderer = ovRenderer::m_pInstance;
    if (!renderer)
        return false;
    // The six clip planes of projection x view x model, tested against the
    // bounding sphere (the model transform has no scale).
    const ovMatrix4 m = renderer->getProjectionMatrix() * renderer->getViewMatrix() * getModelMatrix();
    for (int plane = 0; plane < 6; ++plane) {
        // Each plane is row 3 plus or minus row 0, 1 or 2 of the combined matrix. Planes 0 and 1
        // are x = -w and x = w, then y, then z.
        const int row = plane / 2;
        const float sign = (plane % 2) ? -1.0f : 1.0f;
        const float a = m.at(3, 0) + sign * m.at(row, 0);
        const float b = m.at(3, 1) + sign * m.at(row, 1);
        const float c = m.at(3, 2) + sign * m.at(row, 2);
        const float d = m.at(3, 3) + sign * m.at(row, 3);
        const float length = std::sqrt(a * a + b * b + c * c);
        // A plane with no normal is skipped.
        if (length == 0.0f)
            continue;
        // Signed distance of the sphere centre from the plane, in model space. The object is
        // outside when the whole sphere lies behind any one plane.
        const float distance = (a * bounds_.x + b * bounds_.y + c * bounds_.z + d) / length;
        if (distance < -bounds_.w)
            return true;
    }
    return false;
}

void ovObject::drawWithMaterials()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    // The renderer is used without a check, as render has already checked it.
    ovGlState& state = renderer->glState();
    // Flat shading unless SmoothShading is raised; smooth is put back at the end.
    state.setShadeModel(isEventRaised(OV_EVENT::SmoothShading) ? GL_SMOOTH : GL_FLAT);
    auto drawPass = [&](ovMaterial* material, int firstIndex, int indexCount) {
        // The material's state is applied first, then its GPU shader, if any, is bound just around
        // the draw.
        material->applyAll(OV_RENDER_PASS_TYPE::Main);
        ovGpuShader* shader = material->getGpuShader();
        if (shader)
            shader->bind();
        renderer->drawMeshDataRange(&meshData_, firstIndex, indexCount);
        if (shader)
            shader->unbind();
    };
    // Committed groups draw their own index ranges. Otherwise each of the shader's materials draws
    // the whole mesh, one pass each.
    if (!groups_.empty()) {
        for (const FaceGroup& group : groups_)
            drawPass(group.material, group.firstIndex, group.indexCount);
    } else {
        for (int i = 0; i < shader_.getMaterialCount(); ++i)
            drawPass(shader_.getMaterial(i), 0, int(meshData_.indices().size()));
    }
    // Later draws see smooth shading again.
    state.setShadeModel(GL_SMOOTH);
}

void ovObject::render(float)
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    // No renderer, no GL functions or no indices: nothing to draw.
    if (!renderer || !renderer->gl() || meshData_.indices().empty())
        return;
    // Culling is done only while FrustumCull is raised.
    if (isEventRaised(OV_EVENT::FrustumCull) && outsideView())
        return;
    applyModelTransform(OV_RENDER_PASS_TYPE::Main);
    // Vertex data is bound before index data and unbound after it.
    renderer->bindVertexData(&meshData_);
    renderer->bindIndexData(&meshData_);
    drawWithMaterials();
    renderer->unbindIndexData(&meshData_);
    renderer->unbindVertexData(&meshData_);
    OV_CHECK_GL(renderer->gl());
}

void ovNodePool::destroy(ovNode* node)
{
    // Removes the pool's entry for the node; a pointer the pool does not hold changes nothing.
    std::erase_if(nodes_, [node](const auto& owned) { return owned.get() == node; });
}

void ovNodePool::releaseGpuResources()
{
    // Only mesh objects have buffers. Each object's GPU buffers are released while the node stays
    // in the pool.
    for (auto& node : nodes_)
        if (auto* object = dynamic_cast<ovObject*>(node.get()))
            object->getMeshData()->releaseGpu();
}

void ovNodePool::clear() { nodes_.clear(); }

} // namespace Orvane_nsp
