#pragma once
#include <string>

// Hooks for the test suites, off unless asked for. They live in the engine so
// that a test can make a real engine path fail (a shader that does not
// compile, a picture that does not decode) or look at a real frame, through
// the shipped binary and without any change to the program.
//
//   OV_TEST_FAULTS="vertex-shader:EffectShader,texture:fur_color_texture"
//       the named GPU shader's vertex (or, with "pixel-shader:", pixel) stage
//       gets a source line that does not compile, so the driver's own log
//       comes back; the named picture texture is handed to the decoder cut
//       short, so it cannot be made.
//   OV_TEST_GRAB="3:/tmp/frame3.png,20:/tmp/frame20.png"
//       the back buffer of presented frame N (counted from 1) is written as a
//       PNG file just before it is shown.
namespace Orvane_nsp::ovTestHooks {

// True when OV_TEST_FAULTS holds "<kind>:<name>".
bool fault(const char* kind, const char* name);
// The file to write frame `frame` to, or empty.
std::string grabPathForFrame(unsigned frame);

// In-process tests set the lists directly (before any engine use).
void setFaults(const std::string& list);
void setGrabs(const std::string& list);

} // namespace Orvane_nsp::ovTestHooks
