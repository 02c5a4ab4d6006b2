#pragma once
#include "engine/ov_hardware_caps.h"
#include "engine/ov_types.h"

#include <memory>

class QOpenGLFunctions_2_0;

namespace Orvane_nsp {

// The OpenGL renderer. There is one, created by Orvane::startup; every drawing
// call runs on the thread whose context is current.
class ovRenderer {
public:
    static ovRenderer* m_pInstance;

    ovRenderer();
    ~ovRenderer();

    // Binds the renderer to the context current on the calling thread: resolves
    // the OpenGL entry points, re-reads the hardware answers from this context
    // and sets the default state.
    OV_RETURN_CODE initRenderer();
    // The hardware answers; none when no OpenGL context could be made at all.
    ovHardwareCaps* getHardwareCaps() const { return caps_.get(); }
    // The sample count in effect in the current render window (0 = none).
    int getMsaaSamples() const { return msaaSamples_; }

    void beginFrame(int flags);
    void clearBuffers();
    void setClearColor(float red, float green, float blue, float alpha);
    void enableState(int state);
    void disableState(int state);

    // For the engine: replaces the hardware answers (none to drop them).
    void setHardwareCaps(std::unique_ptr<ovHardwareCaps> caps) { caps_ = std::move(caps); }
    QOpenGLFunctions_2_0* gl() const { return gl_; }

private:
    std::unique_ptr<ovHardwareCaps> caps_;
    QOpenGLFunctions_2_0* gl_ = nullptr;
    int msaaSamples_ = 0;
    float clearColor_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Orvane_nsp
