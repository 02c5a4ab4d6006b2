#pragma once
#include "engine/ov_object.h"

namespace Orvane_nsp {

// A flat overlay rectangle in overlay coordinates: pixels from the window
// centre, y upwards; its tripod position is its centre. Vertices: 0 top left,
// 1 top right, 2 bottom left, 3 bottom right. Drawn over everything, without
// depth, in the order the program renders it.
class ovQuad : public ovObject {
public:
    explicit ovQuad(std::string name);

    void setSize(float width, float height);
    void setVertexPosition(int index, float x, float y, float z);
    // Moves the right-hand corners (1 and 3) `dx` to the right; the left
    // edge stays. One change of the vertices, however many corners move.
    void stretchRight(float dx);
    // The vertex's position relative to the centre; (0, 0, 0) for a bad index.
    ovVector4 getVertexPosition(int index) const;
    void render(float step) override;
};

// The picture behind everything: a quad the scene draws first each frame
// (ovScene::renderBackground).
class ovBkgImage : public ovQuad {
public:
    using ovQuad::ovQuad;
};

} // namespace Orvane_nsp
