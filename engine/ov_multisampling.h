#pragma once

namespace Orvane_nsp {

// The sample count of the multisampled framebuffer object a render window
// draws into, or 0 to draw straight into the window.
//
// Only a window without any samples gets one. Resolving into a multisampled
// window whose sample count differs is an OpenGL error (nothing would reach
// the screen), so a window that has some samples, even fewer than asked for,
// keeps them, and its count is the one in effect.
//   requested           the count the run asks for (0 = none)
//   windowSamples       GL_SAMPLES of the window's own framebuffer
//   maxSamples          GL_MAX_SAMPLES of the context
//   framebufferObjects  the context has GL_ARB_framebuffer_object
int ovFramebufferSamples(int requested, int windowSamples, int maxSamples, bool framebufferObjects);

} // namespace Orvane_nsp
