#pragma once
#include "tests/support/xvfb_server.h"

#include <QGuiApplication>

#include <memory>
#include <string>

namespace testsupport {

// What the in-process OpenGL tests start before the engine: a private Xvfb
// and the toolkit's GUI application on it, on the xcb platform with software
// OpenGL (DISPLAY, QT_QPA_PLATFORM and LIBGL_ALWAYS_SOFTWARE set for the
// test's process). The application goes before its server.
class GuiOnXvfb {
public:
    GuiOnXvfb(int width, int height);
    ~GuiOnXvfb();
    GuiOnXvfb(const GuiOnXvfb&) = delete;
    GuiOnXvfb& operator=(const GuiOnXvfb&) = delete;

    // The server runs and the application was made on it.
    bool running() const { return app_ != nullptr; }
    const std::string& display() const { return xvfb_.display(); }

private:
    XvfbServer xvfb_;
    // QGuiApplication keeps the reference to its argument count.
    int argc_ = 1;
    char name_[16] = "tuftrun_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

} // namespace testsupport
