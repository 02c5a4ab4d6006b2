#include "app/machine_description.h"
#include "engine/orvane.h"
#include "tests/support/gui_on_xvfb.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <sys/sysinfo.h>

#include <cstdlib>
#include <memory>

using namespace Orvane_nsp;

// The engine's start-up on a private X server describes this machine: the
// context's renderer and version, its PCI ids through GLX, and the system.
TEST(HardwareCapsOnXvfb, StartupDescribesThisMachine)
{
    auto gui = std::make_unique<testsupport::GuiOnXvfb>(320, 240);
    ASSERT_TRUE(gui->running());

    Orvane* engine = Orvane::getInstance();
    ASSERT_EQ(engine->startup(nullptr), OV_SUCCESS);
    ASSERT_NE(ovRenderer::m_pInstance, nullptr);
    const ovHardwareCaps* caps = ovRenderer::m_pInstance->getHardwareCaps();
    ASSERT_NE(caps, nullptr);
    const ovHardwareAnswers& a = caps->answers();
    EXPECT_TRUE(caps->areGraphicsDriversInstalled());
    EXPECT_NE(a.glRenderer.find("llvmpipe"), std::string::npos) << a.glRenderer;
    EXPECT_GE(caps->getOpenGLMajorVersion(), 2);
    // Mesa's GLX answers the renderer query; software rendering is no PCI device.
    EXPECT_TRUE(a.contextIdsKnown);
    EXPECT_EQ(caps->getDisplayDeviceVendorID(), -1);
    EXPECT_EQ(caps->getDisplayDeviceID(), -1);
    EXPECT_GT(caps->getNumMsaaSamples(), 0);

    SystemSummary summary;
    describeMachine(summary, caps, 0);
    EXPECT_EQ(std::string(summary.renderer), a.glRenderer);
    EXPECT_EQ(std::string(summary.drivers), a.glVersion + " ()") << "Mesa tells no driver date";
    struct sysinfo info {};
    ASSERT_EQ(sysinfo(&info), 0);
    const unsigned long long mebibytes = (uint64_t(info.totalram) * info.mem_unit) >> 20;
    EXPECT_EQ(std::string(summary.system_memory), std::to_string(mebibytes) + " Mb");
    EXPECT_STRNE(summary.os, "");
    EXPECT_EQ(summary.active_gpus, 1);

    engine->shutdown(nullptr);
    gui.reset();
}
