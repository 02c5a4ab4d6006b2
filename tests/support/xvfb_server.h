#pragma once
#include <string>
#include <sys/types.h>

namespace testsupport {

// A private X server for one test: started with -displayfd so that it picks a
// free display number itself, killed when the object goes.
class XvfbServer {
public:
    XvfbServer(int width = 1024, int height = 768);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
