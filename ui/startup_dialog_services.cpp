/*
 * Adapts the engine renderer's hardware capabilities to the MsaaCapabilities interface the dialog
 * model reads, forwarding both queries unchanged.
 */
#include "ui/startup_dialog_services.h"

#include "engine/ov_hardware_caps.h"
#include "engine/ov_renderer.h"

namespace {

class EngineMsaaCapabilities final : public MsaaCapabilities {
public:
    explicit EngineMsaaCapabilities(const Orvane_nsp::ovHardwareCaps& caps) : caps_(caps) {}
    int getNumMsaaSamples() const override { return caps_.getNumMsaaSamples(); }
    int getMsaaSample(int index) const override { return caps_.getMsaaSample(index); }

private:
    // Holds a reference, so the renderer's capabilities object must outlive the adapter.
    const Orvane_nsp::ovHardwareCaps& caps_;
};

} // namespace

std::unique_ptr<MsaaCapabilities> engineMsaaCapabilities()
{
    Orvane_nsp::ovRenderer* renderer = Orvane_nsp::ovRenderer::m_pInstance;
    // Null when there is no renderer instance or it reports no capabilities, leaving the model
    // with NONE only.
    if (!renderer || !renderer->getHardwareCaps())
        return nullptr;
    return std::make_unique<EngineMsaaCapabilities>(*renderer->getHardwareCaps());
}
