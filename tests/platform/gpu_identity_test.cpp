// The one list of DRM cards and the one matching of the renderer to its card,
// on sysfs trees laid out as the kernel's drivers lay them out.
#include "platform/drm_cards.h"
#include "platform/gpu_identity.h"
#include "tests/support/fake_sysfs.h"

#include <gtest/gtest.h>

using testsupport::FakeGpu;
using testsupport::FakeGpuDriver;
using testsupport::FakeSysfs;

// For each driver kind, a tree with card 1 at bus 0000:0a:00.0, marked as boot display, must list
// as one card. Its ids, driver, render node and hwmon count must match that driver's layout.
TEST(DrmCards, EachDriversLayoutGivesIdsDriverBusHwmonAndRenderNode)
{
    struct Case {
        FakeGpuDriver driver;
        int vendor, device;
        const char* name;
        // The nvidia layout carries no hwmon directory, so 0 is expected there.
        size_t hwmonDirectories;
    };
    const Case cases[] = {
        {FakeGpuDriver::Amdgpu, 0x1002, 0x73bf, "amdgpu", 1},
        {FakeGpuDriver::I915, 0x8086, 0x4680, "i915", 1},
        {FakeGpuDriver::Xe, 0x8086, 0xe20b, "xe", 1},
        {FakeGpuDriver::Nouveau, 0x10de, 0x1e84, "nouveau", 1},
        {FakeGpuDriver::Nvidia, 0x10de, 0x2206, "nvidia", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree per case, so no card from an earlier case is listed.
        FakeSysfs tree;
        tree.gpu(1, {c.driver, "0000:0a:00.0", true});
        const auto cards = platform::listDrmCards();
        ASSERT_EQ(cards.size(), 1u) << "the connector card1-DP-1 is no card";
        const platform::DrmCard& card = cards[0];
        EXPECT_EQ(card.number, 1);
        EXPECT_EQ(card.pciVendorId, c.vendor);
        EXPECT_EQ(card.pciDeviceId, c.device);
        EXPECT_EQ(card.driver, c.name);
        EXPECT_EQ(card.pciBusId, "0000:0a:00.0");
        EXPECT_TRUE(card.bootDisplay);
        EXPECT_EQ(card.renderNode, "renderD129");
        EXPECT_EQ(card.hwmonDirectories.size(), c.hwmonDirectories);
        // The device path lies under the fake tree's root, which shows the listing reads that
        // tree.
        EXPECT_EQ(card.devicePath, tree.root() + "/class/drm/card1/device");
    }
}

// Without uevent the driver comes from the driver link and the bus id from
// the device link, as on kernels that write no PCI_SLOT_NAME.
TEST(DrmCards, LinksStandInForUevent)
{
    FakeSysfs tree;
    tree.card(2, "0x1002", "0x687f", false, "amdgpu");
    // card3 exists only as a link into a PCI device directory; only its vendor file is written.
    tree.link("class/drm/card3", "../../devices/pci0000:00/0000:00:01.0/0000:05:00.0/drm/card3");
    tree.write("devices/pci0000:00/0000:00:01.0/0000:05:00.0/vendor", "0x8086\n");
    tree.link("devices/pci0000:00/0000:00:01.0/0000:05:00.0/drm/card3/device", "../../../0000:05:00.0");
    tree.write("class/drm/card10/device/vendor", "not an id\n"); // skipped
    const auto cards = platform::listDrmCards();
    // card10's unreadable vendor drops it, so two cards remain, ordered by number.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].driver, "amdgpu");
    // card2 was built without uevent and without a device link, so no bus id can be found.
    EXPECT_EQ(cards[0].pciBusId, "");
    EXPECT_EQ(cards[1].number, 3);
    EXPECT_EQ(cards[1].pciVendorId, 0x8086);
    // No device file was written for card3, so its device id reads as -1.
    EXPECT_EQ(cards[1].pciDeviceId, -1);
    EXPECT_EQ(cards[1].pciBusId, "0000:05:00.0");
    EXPECT_TRUE(cards[1].hwmonDirectories.empty());
}

// One tree of three cards; each renderer hint must pick the expected card and report how it
// matched. Context ids win when a card carries them, then a driver named in the vendor or renderer
// text, then the boot display.
TEST(GpuIdentity, RendererMatchedByContextIdsThenDriverThenBootDisplay)
{
    struct Case {
        const char* name;
        // Vendor and device ids from the GL context (-1 when it gives none), then the GL vendor
        // and renderer texts.
        platform::RendererHint renderer;
        int expectedCard; // -1: none
        platform::GpuMatch expectedMatch;
    };
    // card0: Intel i915, the boot display; card1: NVIDIA; card2: AMD.
    const Case cases[] = {
        {"context ids", {0x1002, 0x73bf, "X.Org", "AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49)"}, 2,
         platform::GpuMatch::ContextIds},
        {"NVIDIA's own GL tells no ids: the nvidia driver's card, not the boot display",
         {-1, -1, "NVIDIA Corporation", "NVIDIA GeForce RTX 3080/PCIe/SSE2"}, 1, platform::GpuMatch::Driver},
        {"Mesa names the AMD driver", {-1, -1, "AMD", "AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6)"}, 2,
         platform::GpuMatch::Driver},
        {"Mesa names Intel", {-1, -1, "Intel", "Mesa Intel(R) UHD Graphics 770 (ADL-S GT1)"}, 0,
         platform::GpuMatch::Driver},
        {"a vendor text with \"ati\" inside a word is no AMD",
         {-1, -1, "Intel Corporation", "Mesa Intel(R) Arc(tm) A770 Graphics (DG2)"}, 0, platform::GpuMatch::Driver},
        {"software renderer: the boot display", {-1, -1, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)"}, 0,
         platform::GpuMatch::BootDisplay},
        {"context ids of no card: the driver next", {0x10de, 0x1111, "NVIDIA Corporation", "NVIDIA"}, 1,
         platform::GpuMatch::Driver},
    };
    FakeSysfs tree;
    tree.gpu(0, {FakeGpuDriver::I915, "0000:00:02.0", true});
    tree.gpu(1, {FakeGpuDriver::Nvidia, "0000:01:00.0", false});
    tree.gpu(2, {FakeGpuDriver::Amdgpu, "0000:03:00.0", false});
    // Listed once and shared by every case.
    const auto cards = platform::listDrmCards();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::GpuIdentity identity = platform::identifyGpu(cards, c.renderer);
        // Every case names some card, so a null card fails at once instead of crashing on the next
        // line.
        ASSERT_NE(identity.card(), nullptr);
        EXPECT_EQ(identity.card()->number, c.expectedCard);
        EXPECT_EQ(identity.match, c.expectedMatch);
    }
}

// A nouveau vendor text and a bare Mesa renderer code must both map to the nouveau card and not
// the boot display. With an empty card list, even context ids give no card and GpuMatch::None.
TEST(GpuIdentity, NouveauAndNoCards)
{
    FakeSysfs tree;
    tree.gpu(0, {FakeGpuDriver::I915, "0000:00:02.0", true});
    tree.gpu(1, {FakeGpuDriver::Nouveau, "0000:01:00.0", false});
    const auto cards = platform::listDrmCards();
    for (platform::RendererHint renderer : {platform::RendererHint{-1, -1, "nouveau", "NV134"},
                                            platform::RendererHint{-1, -1, "Mesa", "NVE7"}}) {
        SCOPED_TRACE(std::string(renderer.glRenderer));
        ASSERT_NE(platform::identifyGpu(cards, renderer).card(), nullptr);
        EXPECT_EQ(platform::identifyGpu(cards, renderer).card()->driver, "nouveau");
    }
    const platform::GpuIdentity none = platform::identifyGpu({}, {0x10de, 0x2206, "NVIDIA Corporation", ""});
    EXPECT_EQ(none.card(), nullptr);
    EXPECT_EQ(none.match, platform::GpuMatch::None);
}
