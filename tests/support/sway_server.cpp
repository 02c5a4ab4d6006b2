#include "tests/support/sway_server.h"

#include "tests/support/display_server_process.h"
#include "tests/support/text_files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace testsupport {

namespace {
constexpr auto startLimit = std::chrono::seconds(20);
constexpr auto messageLimit = std::chrono::milliseconds(10000);
const char* const swaymsg = "/usr/bin/swaymsg";

// The Wayland socket sway picked for itself ("wayland-1", ...): the entry
// that is not its lock file.
std::string waylandSocketIn(const std::string& dir)
{
    for (const std::string& name : filesIn(dir))
        if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
            return name;
    return {};
}
} // namespace

SwayServer::SwayServer(int width, int height)
{
    runtimeDir_ = makeTempDir("sway-runtime");
    clientRuntimeDir_ = makeTempDir("sway-client-runtime");
    if (runtimeDir_.empty() || clientRuntimeDir_.empty() || chmod(runtimeDir_.c_str(), 0700) != 0 ||
        chmod(clientRuntimeDir_.c_str(), 0700) != 0)
        return;
    // sway drops root itself only when started setuid, and refuses to run
    // when root could be had back: as root, it runs as nobody.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            return;
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        if (chown(runtimeDir_.c_str(), uid, gid) != 0)
            return;
    }
    const std::string configPath = runtimeDir_ + "/config";
    writeFile(configPath, "xwayland disable\n"
                          "output HEADLESS-1 resolution " + std::to_string(width) + "x" + std::to_string(height) + "\n"
                          "default_border none\n"
                          "default_floating_border none\n"
                          // Tiling would stretch every window over the
                          // output: a floating one keeps the size it asks for.
                          "for_window [all] floating enable\n");
    const std::string logPath = runtimeDir_ + "/sway.log";
    ipcSocket_ = runtimeDir_ + "/sway-ipc." + std::to_string(uid) + ".";

    pid_ = fork();
    if (pid_ == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (devnull >= 0)
            dup2(devnull, STDIN_FILENO);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        setenv("HOME", runtimeDir_.c_str(), 1);
        // wlroots' headless backend, no input devices to look for, and the
        // pixman renderer: there is no GPU render node to draw with.
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "I3SOCK"})
            unsetenv(name);
        execlp("sway", "sway", "--config", configPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0)
        return;
    ipcSocket_ += std::to_string(pid_) + ".sock";

    // Ready once it answers on its IPC socket, made after the Wayland one; a
    // sway that is not installed or fails to start exits instead.
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        if (std::filesystem::exists(ipcSocket_) && message({"-t", "get_version"}).exitStatus == 0) {
            const std::string name = waylandSocketIn(runtimeDir_);
            running_ = !name.empty();
            socket_ = runtimeDir_ + "/" + name;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SwayServer::~SwayServer()
{
    stopServerProcess(pid_);
}

ChildResult SwayServer::message(const std::vector<std::string>& arguments) const
{
    ChildOptions options;
    options.arguments = {"--socket", ipcSocket_};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.timeLimit = messageLimit;
    return runChild(swaymsg, options);
}

std::string SwayServer::log() const { return readFile(runtimeDir_ + "/sway.log"); }

} // namespace testsupport
