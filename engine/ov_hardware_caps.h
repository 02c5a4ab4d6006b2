#pragma once
#include <string>
#include <vector>

namespace Orvane_nsp {

// What the engine knows of the graphics hardware and its driver, read from the
// OpenGL context that is current when the renderer is (re)initialised. Every
// answer may be empty or 0.
class ovHardwareCaps {
public:
    int getOpenGLMajorVersion() const { return glMajor_; }
    int getOpenGLMinorVersion() const { return glMinor_; }
    const char* getHardwareModelStr() const { return renderer_.c_str(); }
    const char* getOpenGLVersionStr() const { return version_.c_str(); }
    const char* getOpenGLVendorStr() const { return vendor_.c_str(); }
    // Multisample counts the implementation offers, ascending, without 0.
    int getNumMsaaSamples() const { return int(msaaSamples_.size()); }
    int getMsaaSample(int index) const
    {
        return index >= 0 && index < int(msaaSamples_.size()) ? msaaSamples_[size_t(index)] : 0;
    }

    // Filled by the engine from a current context.
    void readFromCurrentContext();

private:
    int glMajor_ = 0;
    int glMinor_ = 0;
    std::string renderer_;
    std::string version_;
    std::string vendor_;
    std::vector<int> msaaSamples_;
};

} // namespace Orvane_nsp
