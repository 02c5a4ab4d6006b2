#include "app/engine_session.h"

#include "engine/orvane.h"

EngineSession::EngineSession(Orvane_nsp::Orvane& engine, RenderWindowSource takeRenderWindow, bool offscreen)
    : engine_(engine), takeRenderWindow_(std::move(takeRenderWindow))
{
    // The result is not looked at: without OpenGL the machine is still
    // described, and the scene build says what is missing.
    if (offscreen)
        engine_.startupOffscreen();
    else
        engine_.startup(nullptr);
}

EngineSession::~EngineSession()
{
    if (abandoned_)
        return;
    engine_.shutdown(takeRenderWindow_ ? takeRenderWindow_() : nullptr);
}
