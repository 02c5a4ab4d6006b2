/*
 * Keeps an ovMeshData's arrays in system memory and mirrors them into GL buffer objects for the
 * renderer. Before drawing, the renderer calls prepareVertexBuffer and prepareIndexBuffer. Each
 * creates its buffer in the renderer's current context on first use, binds it through the
 * renderer's state cache and uploads only when its changed flag is set. owner_ records the context
 * the buffer names belong to; when the context differs, both names are dropped and both arrays
 * re-uploaded. releaseGpu frees the buffers when it can and always resets, so the next prepare
 * starts afresh.
 */
#include "engine/ov_mesh_data.h"

#include "engine/ov_gl_check.h"
#include "engine/ov_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>

#include <algorithm>

namespace Orvane_nsp {

namespace {
// Clamps to 0..1, scales to 0..255 and rounds to nearest with +0.5. Example: 0.5 gives 127.5 +
// 0.5, which truncates to 128.
uint8_t toByte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

ovMeshData::~ovMeshData() { releaseGpu(); }

void ovMeshData::setOptionsState(OV_MESH_DATA_OPTION option, OV_BOOLEAN on)
{
    // Only the GpuBuffers option is acted on. A real change marks both arrays changed, so the next
    // prepare uploads everything.
    if (option == OV_MESH_DATA_OPTION::GpuBuffers && gpuBuffers_ != (on != 0)) {
        gpuBuffers_ = on != 0;
        markChanged();
    }
}

void ovMeshData::setVerticesColor(float red, float green, float blue, float alpha)
{
    const uint8_t color[4] = {toByte(red), toByte(green), toByte(blue), toByte(alpha)};
    for (ovVertex& vertex : vertices_)
        std::copy(color, color + 4, vertex.color);
    // Only vertex data changed; the index buffer is not re-uploaded.
    verticesChanged_ = true;
}

void ovMeshData::setRenderAttribState(OV_VERTEX_ATTRIB attribs, OV_BOOLEAN on)
{
    // Positions are always sent.
    attribs = attribs & ~OV_VERTEX_ATTRIB::Position;
    // Sets or clears the given bits and leaves the others as they were.
    renderAttribs_ = on ? (renderAttribs_ | attribs) : (renderAttribs_ & ~attribs);
}

bool ovMeshData::prepareVertexBuffer()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    if (!gl)
        return false;
    // Whichever prepare call notices the new context clears both names, so the other call also
    // regenerates its buffer instead of binding a stale name.
    if (vertexBuffer_ && owner_ != renderer->context()) {
        vertexBuffer_ = indexBuffer_ = 0; // made in a context that is gone
        markChanged();
    }
    owner_ = renderer->context();
    if (!vertexBuffer_)
        gl->glGenBuffers(1, &vertexBuffer_);
    // glBufferData acts on the bound buffer, so the bind has to come first, even when nothing is
    // uploaded.
    renderer->glState().bindArrayBuffer(vertexBuffer_);
    if (verticesChanged_) {
        // Size in bytes of the whole array; the vertex layout in the buffer is ovVertex as
        // declared.
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(ovVertex)), vertices_.data(),
                         GL_STATIC_DRAW);
        verticesChanged_ = false;
        OV_CHECK_GL(gl);
    }
    return true;
}

bool ovMeshData::prepareIndexBuffer()
{
    ovRenderer* renderer = ovRenderer::m_pInstance;
    QOpenGLFunctions_2_0* gl = renderer ? renderer->gl() : nullptr;
    if (!gl)
        return false;
    if (indexBuffer_ && owner_ != renderer->context()) {
        vertexBuffer_ = indexBuffer_ = 0;
        markChanged();
    }
    owner_ = renderer->context();
    if (!indexBuffer_)
        gl->glGenBuffers(1, &indexBuffer_);
    renderer->glState().bindElementBuffer(indexBuffer_);
    if (indicesChanged_) {
        // Index count times 4 bytes, since indices are uint32_t.
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(),
                         GL_STATIC_DRAW);
        indicesChanged_ = false;
        OV_CHECK_GL(gl);
    }
    return true;
}

void ovMeshData::releaseGpu()
{
    // Names are deleted only in their own context, when it is current; otherwise they are just
    // forgotten. forgetBuffer keeps the renderer's cache from treating a deleted name as still
    // bound. A zero name in the pair is ignored by glDeleteBuffers.
    if ((vertexBuffer_ || indexBuffer_) && ovContextIsCurrent(owner_)) {
        QOpenGLFunctions_2_0* gl = ovRenderer::m_pInstance ? ovRenderer::m_pInstance->gl() : nullptr;
        if (gl) {
            const GLuint names[2] = {vertexBuffer_, indexBuffer_};
            gl->glDeleteBuffers(2, names);
            for (GLuint name : names)
                ovRenderer::m_pInstance->glState().forgetBuffer(name);
        }
    }
    vertexBuffer_ = indexBuffer_ = 0;
    owner_ = nullptr;
    // Whatever happened above, the next prepare creates new buffers and uploads both arrays.
    markChanged();
}

} // namespace Orvane_nsp
