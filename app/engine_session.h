#pragma once
#include <functional>

namespace Orvane_nsp {
class Orvane;
class ovRenderWindow;
} // namespace Orvane_nsp

// The engine from start-up to shutdown. Constructing it starts the engine;
// leaving its scope shuts the engine down, so every way out of the program
// after start-up takes the engine down with it.
class EngineSession {
public:
    // `takeRenderWindow` hands over the render window shutdown destroys. It is
    // asked only when the session ends, since the rendering thread makes the
    // window (or, when its scene build fails, destroys it again).
    using RenderWindowSource = std::function<Orvane_nsp::ovRenderWindow*()>;
    // `offscreen`: contexts through EGL, for a run without a display server.
    EngineSession(Orvane_nsp::Orvane& engine, RenderWindowSource takeRenderWindow, bool offscreen = false);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The rendering thread never ended: nothing the engine holds may be
    // released under it, so the session ends without shutdown.
    void abandon() { abandoned_ = true; }

private:
    Orvane_nsp::Orvane& engine_;
    RenderWindowSource takeRenderWindow_;
    bool abandoned_ = false;
};
