#include "app/display_mode_guard.h"
#include "app/engine_session.h"
#include "engine/orvane.h"
#include "platform/display_modes.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

using testsupport::FakeDisplayModes;

// The mode is restored exactly once when a run changed it, whichever way the
// program leaves: an explicit restore before a message, or the end of scope.
// The flag is read when restoring, since the full-screen window sets it only
// after the guard exists.
TEST(DisplayModeGuard, RestoresOnceAndOnlyAChangedMode)
{
    struct Case {
        const char* name;
        bool changedBeforeGuard;
        bool changedAfterGuard;
        bool explicitRestore;
        int restores;
    };
    const Case cases[] = {
        {"never changed", false, false, false, 0},
        {"never changed, restore asked", false, false, true, 0},
        {"changed by the window after the guard", false, true, false, 1},
        {"changed before the guard", true, false, false, 1},
        {"restored before a message, then the scope ends", false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisplayModes modes;
        bool changed = c.changedBeforeGuard;
        {
            DisplayModeGuard guard(modes, changed);
            if (c.changedAfterGuard)
                changed = true;
            if (c.explicitRestore) {
                guard.restore();
                EXPECT_EQ(modes.restores, c.restores);
            }
        }
        EXPECT_EQ(modes.restores, c.restores);
        EXPECT_FALSE(changed);
    }
}

// Start-up when the session begins, shutdown when it ends; an abandoned
// session (a rendering thread that never ended) releases nothing.
TEST(EngineSession, StartsAndShutsTheEngineDownUnlessAbandoned)
{
    using Orvane_nsp::Orvane;
    using Orvane_nsp::ovRenderer;
    Orvane& engine = *Orvane::getInstance();
    {
        EngineSession session(engine, [] { return nullptr; });
        EXPECT_NE(ovRenderer::m_pInstance, nullptr);
    }
    EXPECT_EQ(ovRenderer::m_pInstance, nullptr);

    {
        EngineSession session(engine, [] { return nullptr; });
        ASSERT_NE(ovRenderer::m_pInstance, nullptr);
        Orvane_nsp::ovMaterialMgr::getInstance()->createMaterial("in_use");
        session.abandon();
    }
    EXPECT_NE(ovRenderer::m_pInstance, nullptr);
    EXPECT_NE(Orvane_nsp::ovMaterialMgr::getInstance()->getMaterial("in_use"), nullptr);
    engine.shutdown(nullptr);
    EXPECT_EQ(Orvane_nsp::ovMaterialMgr::getInstance()->getMaterial("in_use"), nullptr);
}
