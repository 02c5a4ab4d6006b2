#pragma once

namespace Orvane_nsp {
class Orvane;
class ovRenderWindow;
} // namespace Orvane_nsp

// The engine from start-up to shutdown. Constructing it starts the engine;
// leaving its scope shuts the engine down, so every way out of the program
// after start-up takes the engine down with it.
class EngineSession {
public:
    // `renderWindow` is the render window shutdown destroys. It is read when
    // the session ends, since the rendering thread makes it (or, when its
    // scene build fails, destroys it and clears it), and cleared afterwards.
    EngineSession(Orvane_nsp::Orvane& engine, Orvane_nsp::ovRenderWindow*& renderWindow);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // The rendering thread never ended: nothing the engine holds may be
    // released under it, so the session ends without shutdown.
    void abandon() { abandoned_ = true; }

private:
    Orvane_nsp::Orvane& engine_;
    Orvane_nsp::ovRenderWindow*& renderWindow_;
    bool abandoned_ = false;
};
