#include "tests/support/weston_server.h"

#include "tests/support/child_process.h"
#include "tests/support/display_server_process.h"
#include "tests/support/text_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace testsupport {

namespace {
constexpr auto startLimit = std::chrono::seconds(20);
}

WestonServer::WestonServer(int width, int height, const std::string& x11Display)
{
    runtimeDir_ = makeTempDir("weston-runtime");
    if (runtimeDir_.empty() || chmod(runtimeDir_.c_str(), 0700) != 0)
        return;
    socket_ = "tuftrun-test-" + std::to_string(getpid());
    const std::string logPath = runtimeDir_ + "/weston.log";

    std::vector<std::string> arguments{
        "weston",
        x11Display.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
        "--width=" + std::to_string(width),
        "--height=" + std::to_string(height),
        "--socket=" + socket_,
        "--idle-time=0",
        "--debug",
        "--log=" + logPath};
    // The headless backend renders with GL only when asked; the X backend
    // uses it by default.
    if (x11Display.empty())
        arguments.push_back("--use-gl");
    // Without the shell's panel a window as wide as the output is placed at
    // its top-left corner (weston places narrower ones at random), so that a
    // test knows where the window's title bar and its close button are.
    const std::string configPath = runtimeDir_ + "/weston.ini";
    writeFile(configPath, "[shell]\npanel-position=none\n");
    arguments.push_back("--config=" + configPath);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("WAYLAND_SOCKET");
        if (x11Display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", x11Display.c_str(), 1);
        execvp("weston", argv.data());
        _exit(127);
    }
    if (pid_ < 0)
        return;
    // The socket is made once the compositor listens; a weston that is not
    // installed or fails to start exits instead.
    const std::string socketPath = runtimeDir_ + "/" + socket_;
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(socketPath)) {
            running_ = true;
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WestonServer::~WestonServer()
{
    stopServerProcess(pid_);
}

std::string WestonServer::log() const { return readFile(runtimeDir_ + "/weston.log"); }

std::string WestonServer::takeScreenshot(const std::string& dir) const
{
    // The tool names its file by the time: the directory is emptied of
    // pictures first, so the one PNG after the run is this picture.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".png")
            std::filesystem::remove(entry.path());
    ChildOptions options;
    options.environment = {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtimeDir_}};
    options.unsetEnvironment = {"DISPLAY"};
    options.workingDirectory = dir;
    options.timeLimit = std::chrono::seconds(20);
    if (runChild("/usr/bin/weston-screenshooter", options).exitStatus != 0)
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".png")
            return entry.path().string();
    return {};
}

} // namespace testsupport
