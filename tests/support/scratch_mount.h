#pragma once
// A small tmpfs of its own for disk-fault tests: a file system that fills up
// after a few kilobytes, or that can be turned read-only after files were
// put in it. Permission bits alone do not stop root, which the tests often
// run as; a read-only mount stops everyone. Mounting needs CAP_SYS_ADMIN: a
// test without it says so and is skipped (see available()).
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class ScratchMount {
public:
    // `bytes`: the file system's size, rounded up to whole pages by the kernel.
    explicit ScratchMount(const std::string& parent, size_t bytes)
        : path_(parent + "/mnt")
    {
        std::filesystem::create_directories(path_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~ScratchMount()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool available() const { return mounted_; }
    // Why the mount failed.
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

    // No more writes to anything under path(), for root too.
    bool makeReadOnly()
    {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

    // Fills the file system to its last byte with a file of its own.
    void fill() const
    {
        FILE* file = std::fopen((path_ + "/.filler").c_str(), "wb");
        if (!file)
            return;
        static const char block[512] = {};
        while (std::fwrite(block, 1, sizeof block, file) == sizeof block) {
        }
        while (std::fwrite(block, 1, 1, file) == 1) {
        }
        std::fclose(file);
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace testsupport
