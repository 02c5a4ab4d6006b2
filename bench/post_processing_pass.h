#pragma once
#include "bench/fur_geometry.h"

// The optional full-window pass of a Stability Test: the fur drawn into a
// render target, then that picture drawn through an effect shader. No effect
// file is read yet, so the pass stays inactive and the shape stays the torus.
class PostProcessingPass {
public:
    // While the scene is built: reads the effect file and makes the target.
    void setUp();
    // The shape the effect file asks for.
    FurShape meshShape() const { return FurShape::Torus; }
    bool active() const { return false; }
    // Before the background: the frame goes into the target.
    void begin();
    // After the shells: the target's picture into the window.
    void render();
    // With the scene: the target goes.
    void release();
};
