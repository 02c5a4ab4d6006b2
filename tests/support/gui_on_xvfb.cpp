/*
 * Makes the toolkit's GUI application on a private Xvfb only when that server came up, and
 * destroys the application before the server.
 */
#include "tests/support/gui_on_xvfb.h"

#include <cstdlib>

namespace testsupport {

GuiOnXvfb::GuiOnXvfb(int width, int height) : xvfb_(width, height)
{
    if (!xvfb_.running())
        return;
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

GuiOnXvfb::~GuiOnXvfb() { app_.reset(); }

} // namespace testsupport
