#include "bench/screenshot_taker.h"

#include "engine/ov_camera.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A new, empty file of our own beside the pictures (same directory, so the
// final move is a rename within one file system). Empty when none can be made.
std::string createTemporary(const std::string& directory)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path =
            directory + "/.tuftrun_" + std::to_string(getpid()) + "_" + std::to_string(attempt) + ".jpg.part";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

enum class Placed { Done, Taken, Failed };

// Moves `from` to `to` only if `to` does not exist. Where the file system
// cannot rename without replacing, a hard link does the same.
Placed placeWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (errno == EEXIST)
        return Placed::Taken;
    if (errno != EINVAL && errno != ENOSYS)
        return Placed::Failed;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return Placed::Done;
    }
    return errno == EEXIST ? Placed::Taken : Placed::Failed;
}

} // namespace

std::string ScreenshotTaker::fileName(uint32_t number) const
{
    char name[32];
    std::snprintf(name, sizeof name, "tuftrun_%.6u.jpg", number);
    return directory_ + "/" + name;
}

void ScreenshotTaker::prepare(Orvane_nsp::ovCamera* camera)
{
    if (!camera || !takeRequest())
        return;
    camera->allocMemoryForScreenShot();
    armed_ = true;
}

void ScreenshotTaker::take(Orvane_nsp::ovCamera* camera)
{
    if (!armed_ || !camera)
        return;
    armed_ = false;
    save([camera](const char* path) { return camera->makeScreenShot(path) == Orvane_nsp::OV_SUCCESS; });
}

std::string ScreenshotTaker::save(const std::function<bool(const char* path)>& write)
{
    const std::string temporary = createTemporary(directory_);
    if (temporary.empty() || !write(temporary.c_str())) {
        if (!temporary.empty())
            unlink(temporary.c_str());
        ++counter_; // as for a picture that was written
        return {};
    }
    const uint32_t first = counter_;
    do {
        const std::string name = fileName(counter_);
        const Placed placed = placeWithoutReplacing(temporary, name);
        ++counter_;
        if (placed == Placed::Done)
            return name;
        if (placed == Placed::Failed)
            break;
    } while (counter_ != first); // every number taken: give up rather than loop for ever
    unlink(temporary.c_str());
    return {};
}
