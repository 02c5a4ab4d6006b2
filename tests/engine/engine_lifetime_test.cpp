#include "engine/orvane.h"
#include "tests/support/xvfb_server.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace Orvane_nsp;

// A private X display the Qt application of a test connects to.
struct QtOnXvfb {
    QtOnXvfb()
    {
        if (!server.running())
            return;
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    bool running() const { return server.running(); }

    testsupport::XvfbServer server{640, 480};
    char name[12] = "engine-test";
};

// The engine answers hardware questions from its dummy context, and a process
// that leaves without shutdown (the GUI application already gone) still ends
// cleanly: the crash would show at this test process's exit. The engine's Qt
// OpenGL objects are destroyed while the application still exists, as Qt
// requires, instead of being left behind for the exit.
TEST(EngineLifetime, DummyContextAnswersAndSurvivesAnExitWithoutShutdown)
{
    QtOnXvfb x;
    ASSERT_TRUE(x.running());
    int argc = 1;
    char* argv[] = {x.name, nullptr};
    Orvane* engine = Orvane::getInstance();
    QPointer<QOpenGLContext> renderContext;
    {
        QGuiApplication app(argc, argv);
        ASSERT_EQ(engine->startup(nullptr), OV_SUCCESS);
        ovHardwareCaps* caps = ovRenderer::m_pInstance->getHardwareCaps();
        ASSERT_NE(caps, nullptr);
        EXPECT_GE(caps->getOpenGLMajorVersion(), 2);
        EXPECT_NE(std::string(caps->getHardwareModelStr()), "");
        EXPECT_NE(std::string(caps->getOpenGLVersionStr()).find("Compatibility"), std::string::npos);

        ovWindowSurface surface(ovSurfaceFormat(32, 24, 8, 0, false));
        surface.resize(64, 64);
        surface.create();
        ovRenderWindow* renderWindow =
            engine->createRenderWindow(&surface, 64, 64, 32, 24, 8, 0, false, OV_RENDERER_TYPE::OpenGL);
        ASSERT_NE(renderWindow, nullptr);
        renderContext = renderWindow->context();
        EXPECT_EQ(engine->getRenderWindowCount(), 1);
    }
    EXPECT_TRUE(renderContext.isNull());
    EXPECT_EQ(engine->getRenderWindowCount(), 0);
}

// The rendering thread makes its window's context, the GUI thread ends it:
// the context's share group goes with it instead of waiting for an event loop
// the rendering thread never runs.
TEST(EngineLifetime, AContextMadeOnTheRenderingThreadLeavesNoShareGroupBehind)
{
    QtOnXvfb x;
    ASSERT_TRUE(x.running());
    int argc = 1;
    char* argv[] = {x.name, nullptr};
    QGuiApplication app(argc, argv);
    Orvane* engine = Orvane::getInstance();
    ASSERT_EQ(engine->startup(nullptr), OV_SUCCESS);
    ovWindowSurface surface(ovSurfaceFormat(32, 24, 8, 0, false));
    surface.resize(64, 64);
    surface.create();

    ovRenderWindow* renderWindow = nullptr;
    QPointer<QOpenGLContextGroup> group;
    bool drewOnItsThread = false;
    std::thread rendering([&] {
        renderWindow = engine->createRenderWindow(&surface, 64, 64, 32, 24, 8, 0, false, OV_RENDERER_TYPE::OpenGL);
        if (!renderWindow)
            return;
        group = renderWindow->context()->shareGroup();
        drewOnItsThread = renderWindow->makeCurrent();
        renderWindow->releaseFromThread();
    });
    rendering.join();
    ASSERT_NE(renderWindow, nullptr);
    EXPECT_TRUE(drewOnItsThread);
    ASSERT_FALSE(group.isNull());

    engine->destroyRenderWindow(renderWindow);
    EXPECT_TRUE(group.isNull());
    engine->shutdown(nullptr);
}

TEST(EngineLifetime, WithoutAGuiApplicationStartupFailsWithoutCaps)
{
    Orvane::getInstance()->shutdown(nullptr);
    EXPECT_EQ(Orvane::getInstance()->startup(nullptr), OV_FAILURE);
    ASSERT_NE(ovRenderer::m_pInstance, nullptr);
    EXPECT_EQ(ovRenderer::m_pInstance->getHardwareCaps(), nullptr);
    Orvane::getInstance()->shutdown(nullptr);
    EXPECT_EQ(ovRenderer::m_pInstance, nullptr);
}

} // namespace
