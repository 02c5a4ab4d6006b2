#pragma once
#include "engine/ov_enums.h"
#include "engine/ov_types.h"

#include <cstdint>
#include <vector>

class QOpenGLContext;

namespace Orvane_nsp {

struct ovVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
    uint8_t color[4];
};

// Vertices and triangle indices of one drawable, in system memory and (with
// option GpuBuffers) in buffer objects of the context that first drew them.
class ovMeshData {
public:
    ovMeshData() = default;
    ~ovMeshData();
    ovMeshData(const ovMeshData&) = delete;
    ovMeshData& operator=(const ovMeshData&) = delete;

    std::vector<ovVertex>& vertices() { return vertices_; }
    const std::vector<ovVertex>& vertices() const { return vertices_; }
    std::vector<uint32_t>& indices() { return indices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    int getNumFaces() const { return int(indices_.size() / 3); }

    void setOptionsState(OV_MESH_DATA_OPTION option, OV_BOOLEAN on);
    // Every vertex gets this colour (components 0 to 1).
    void setVerticesColor(float red, float green, float blue, float alpha);
    // Which attributes are sent when drawing (a set of OV_VERTEX_ATTRIB bits). Without
    // colours, the first vertex's colour is the colour of the whole draw.
    void setRenderAttribState(OV_VERTEX_ATTRIB attribs, OV_BOOLEAN on);
    OV_VERTEX_ATTRIB renderAttribs() const { return renderAttribs_; }
    // After a change of vertices or indices: buffers are refilled at the next bind.
    void markChanged() { verticesChanged_ = indicesChanged_ = true; }
    void markVerticesChanged() { verticesChanged_ = true; }

    // The renderer's side.
    bool usesGpuBuffers() const { return gpuBuffers_; }
    bool prepareVertexBuffer();
    bool prepareIndexBuffer();
    // Deletes the buffer objects when their context is current; otherwise
    // they go with the context.
    void releaseGpu();

private:
    std::vector<ovVertex> vertices_;
    std::vector<uint32_t> indices_;
    bool gpuBuffers_ = false;
    OV_VERTEX_ATTRIB renderAttribs_ =
        OV_VERTEX_ATTRIB::Position | OV_VERTEX_ATTRIB::Normal | OV_VERTEX_ATTRIB::TexCoord0 | OV_VERTEX_ATTRIB::Color;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    QOpenGLContext* owner_ = nullptr;
    bool verticesChanged_ = true;
    bool indicesChanged_ = true;
};

} // namespace Orvane_nsp
