#pragma once
#include "engine/ov_object.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvane_nsp {

class ovCamera;

// The objects of one picture. The scene advances them (update), draws its
// background pictures, sets up its lights and closes the frame; the program
// renders the other objects itself, in its own order.
class ovScene {
public:
    explicit ovScene(std::string name);
    const std::string& getName() const { return name_; }

    void setBkgColor(float red, float green, float blue, float alpha);
    void addObject(ovNode* object);
    int getObjectCount() const { return int(objects_.size()); }
    ovNode* getObject(int index) const;

    void update(float step);
    // Background pictures first, behind everything (no depth written).
    void renderBackground(float step);
    // Every light of the scene, in the order added, as OpenGL lights 0 to 7;
    // the others are switched off.
    void applyLights(float step);
    // Back to the renderer's default state, so that the next frame's clear
    // and first draw start from it.
    void endFrame(OV_FRAME_TYPE frame);

private:
    std::string name_;
    std::vector<ovNode*> objects_;
};

class ovSceneMgr {
public:
    static ovSceneMgr* getInstance();
    ovScene* createScene(const char* name);
    // The scene and every object added to it go; their buffers are freed now
    // when their context is current.
    void destroyScene(ovScene* scene);
    void clear();

private:
    friend class ovEngineContext; // the one instance lives there
    ovSceneMgr() = default;
    std::vector<std::unique_ptr<ovScene>> scenes_;
};

} // namespace Orvane_nsp
