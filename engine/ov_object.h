#pragma once
#include "engine/ov_enums.h"
#include "engine/ov_math.h"
#include "engine/ov_mesh_data.h"
#include "engine/ov_types.h"

#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace Orvane_nsp {

class ovMaterial;

// Where a node stands and how it is turned.
class ovTripod {
public:
    void setPosition(float x, float y, float z);
    const ovVector4& getPosition() const { return position_; }
    // Turns about the x axis: the node's own (space 0) or the world's (1).
    void pitch(float degrees, OV_TRANSFORM_SPACE space);
    const ovMatrix4& getOrientation() const { return orientation_; }

private:
    void turn(const ovMatrix4& rotation, OV_TRANSFORM_SPACE space);
    ovVector4 position_{0.0f, 0.0f, 0.0f, 1.0f};
    ovMatrix4 orientation_;
};

// The materials an object is drawn with, one pass each.
class ovShader {
public:
    void clearMaterialList() { materials_.clear(); }
    void addMaterial(ovMaterial* material);
    int getMaterialCount() const { return int(materials_.size()); }
    ovMaterial* getMaterial(int index) const;

private:
    std::vector<ovMaterial*> materials_;
};

// Anything placed in a scene: cameras, lights, meshes, overlay quads.
class ovNode {
public:
    explicit ovNode(std::string name);
    virtual ~ovNode();
    ovNode(const ovNode&) = delete;
    ovNode& operator=(const ovNode&) = delete;

    const std::string& getName() const { return name_; }
    ovTripod* getTripod() { return &tripod_; }

    // Raises or clears one of the OV_EVENT flags (see ov_enums.h).
    virtual void notifyEvent(OV_EVENT event, OV_BOOLEAN raised);
    bool isEventRaised(OV_EVENT event) const;

    // Turning rates in degrees per second about x, y and z, applied by
    // update() while OV_EVENT::AutoSpin is raised.
    void setAutoSpinAngles(float x, float y, float z);
    // The angles the spin has reached (degrees about x, y, z), and setting
    // them: a frame drawn at a chosen moment puts the node there and back.
    void getSpinAngles(float (&angles)[3]) const;
    void setSpinAngles(const float (&angles)[3]);
    // Advances the node by `step` seconds.
    virtual void update(float step);
    virtual void applyToRenderer() {}
    virtual void render(float) {}

    // Position, orientation and spin.
    ovMatrix4 getModelMatrix() const;

protected:
    std::string name_;
    ovTripod tripod_;
    std::bitset<OV_EVENT_COUNT> events_;
    float spinRate_[3] = {0.0f, 0.0f, 0.0f};
    float spinAngle_[3] = {0.0f, 0.0f, 0.0f};
};

// A node with geometry and materials. Operations that take an ovObject*
// apply to that object, or to this one when it is none.
class ovObject : public ovNode {
public:
    using ovNode::ovNode;

    ovMeshData* getMeshData() { return &meshData_; }
    ovShader* getShader() { return &shader_; }

    // Keeps an untouched copy of the given attributes (OV_VERTEX_ATTRIB bits:
    // 16 positions, 2 normals) before normal and scale operations change them.
    void initOriginalVertexData(OV_VERTEX_ATTRIB attribs, ovObject* target = nullptr);
    const std::vector<ovVertex>& getOriginalVertexData() const { return original_; }
    // Vertex normals from the faces around each vertex, weighted by face area.
    void computeNormals(ovObject* target = nullptr);
    // Vertices closer than `tolerance` share the mean of their normals, which
    // closes the seams of a mesh built with duplicated vertices.
    void averageNormals(float tolerance, ovObject* target = nullptr);
    // Scales the positions; normals follow (inverse scale, renormalised).
    void scaleVertices(float x, float y, float z, ovObject* target = nullptr);
    void setRenderVertexAttribState(OV_VERTEX_ATTRIB attrib, OV_BOOLEAN on, ovObject* target = nullptr);
    void setVerticesColor(float red, float green, float blue, float alpha, ovObject* target = nullptr);

    // Face materials: faces firstFace to lastFace (inclusive) are drawn with
    // the named material once committed.
    void assignMaterialToFaces(const char* material, int firstFace, int lastFace);
    void commitMaterials();
    void clearAllMaterials();
    int getFaceGroupCount() const { return int(groups_.size()); }

    // Loads the view times this object's model transform (pass 0).
    void applyModelTransform(OV_RENDER_PASS_TYPE pass);
    void render(float step) override;

    // Bounding sphere of the vertices, in object space.
    const ovVector4& getBoundingSphere() const { return bounds_; }
    void updateBounds();

protected:
    void drawWithMaterials();
    bool outsideView() const;

    struct FaceGroup {
        ovMaterial* material;
        int firstIndex;
        int indexCount;
    };
    ovMeshData meshData_;
    ovShader shader_;
    std::vector<ovVertex> original_;
    std::vector<ovMaterial*> faceMaterials_;
    std::vector<FaceGroup> groups_;
    ovVector4 bounds_{0.0f, 0.0f, 0.0f, 0.0f}; // centre and radius (w)
};

// Every scene object the engine made, until its scene is destroyed or the
// engine shuts down.
class ovNodePool {
public:
    static ovNodePool* getInstance();
    template <typename T>
    T* adopt(std::unique_ptr<T> node)
    {
        T* raw = node.get();
        nodes_.push_back(std::move(node));
        return raw;
    }
    void destroy(ovNode* node);
    void releaseGpuResources();
    void clear();

private:
    friend class ovEngineContext; // the one instance lives there
    ovNodePool() = default;
    std::vector<std::unique_ptr<ovNode>> nodes_;
};

} // namespace Orvane_nsp
