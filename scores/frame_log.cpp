/*
 * Records one CSV row per presented frame through a single-producer, single-consumer ring. The
 * rendering thread fills the slot at head_ and publishes it with a release store. A writer thread,
 * started by the constructor, wakes every writerPeriod, formats the rows from tail_ up to head_
 * and advances tail_ so their slots can be reused. open() writes the header into a uniquely named
 * temporary file beside the target. finish(), which the destructor runs if no one else did, joins
 * the writer, closes the file and renames it into place, or removes it after the first failure,
 * whose errno it reports.
 */
#include "scores/frame_log.h"

#include "records/kernel_release.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// A value of the machine line: commas and line ends would split it.
std::string csvValue(std::string text)
{
    // Replaces in place rather than quoting, so a reader that splits on commas still finds seven
    // header values: "a, b" becomes "a  b".
    for (char& c : text)
        if (c == ',' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// A missing or unreadable file leaves the stream failed, getline reads nothing, and the result is
// empty, so that header column is then blank.
std::string firstLine(const char* path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// How often the writer looks for rows: the rendering thread never wakes it.
constexpr auto writerPeriod = std::chrono::milliseconds(20);

} // namespace

// The kernel release and the CPU 0 frequency governor are read from the running system at this
// call; the other fields are copied from the summary.
FrameLogHeader frameLogHeader(const SystemSummary& summary)
{
    return {summary.os,
            summary.cpu,
            summary.renderer,
            summary.system_memory,
            kernelRelease(),
            summary.drivers,
            firstLine("/sys/devices/system/cpu/cpu0/cpufreq/scaling_governor")};
}

std::unique_ptr<FrameLog> FrameLog::open(const std::string& path, const FrameLogHeader& header, std::string& error,
                                         size_t queueRows)
{
    // mkstemp overwrites the six X's with a unique suffix, so the temporary file sits in the
    // target's directory and the final rename stays within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // mkstemp creates the file readable by its owner only; this widens it to 0644 before it is
    // renamed into place.
    fchmod(fd, 0644);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        ::close(fd);
        // The empty temporary file is removed, so a failed open leaves nothing behind.
        std::remove(temporary.c_str());
        return nullptr;
    }
    // Machine column names, their values, then the per-frame column names that drain() fills in
    // the same order.
    const std::string head = "os,cpu,gpu,ram,kernel,driver,cpuscheduler\n" + csvValue(header.os) + "," +
                             csvValue(header.cpu) + "," + csvValue(header.gpu) + "," + csvValue(header.ram) + "," +
                             csvValue(header.kernel) + "," + csvValue(header.driver) + "," +
                             csvValue(header.cpuscheduler) +
                             "\nfps,frametime,cpu_load,gpu_load,cpu_temp,gpu_temp,gpu_core_clock,gpu_mem_clock,"
                             "gpu_vram_used,gpu_power,ram_used,swap_used,process_rss,elapsed\n";
    std::fwrite(head.data(), 1, head.size(), file);
    return std::unique_ptr<FrameLog>(new FrameLog(path, std::move(temporary), file, queueRows));
}

FrameLog::FrameLog(std::string path, std::string temporary, std::FILE* file, size_t queueRows)
    : path_(std::move(path)), temporary_(std::move(temporary)), file_(file), rows_(std::max<size_t>(queueRows, 1))
{
    // The writer starts only after every member it reads is set.
    writer_ = std::thread([this] { writeLoop(); });
}

FrameLog::~FrameLog()
{
    // The error is discarded here. A caller who wants it calls finish() first, and this call then
    // returns at once.
    std::string ignored;
    finish(ignored);
}

void FrameLog::frameShown(uint64_t frameNs, uint64_t elapsedNs, float temperature, const GpuReadings& gpu) noexcept
{
    // Only this thread writes head_, so a relaxed load is enough. The acquire load of tail_
    // ensures the writer has finished reading a slot before it is overwritten. head - tail is the
    // number of rows in flight: with 65536 slots, head 70000 and tail 4464 give 65536, so the row
    // is dropped.
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= rows_.size()) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    rows_[head % rows_.size()] = {frameNs,
                                  elapsedNs,
                                  temperature,
                                  gpu.power_w.value_or(0.0f),
                                  gpu.gpu_clock_mhz.value_or(0),
                                  gpu.mem_clock_mhz.value_or(0),
                                  gpu.gpu_load_pct.value_or(0)};
    // The release store publishes the filled slot, so drain()'s acquire load of head_ sees the
    // whole row.
    head_.store(head + 1, std::memory_order_release);
}

void FrameLog::writeLoop()
{
    // stop_ is read only under the mutex. The lock is released around drain(), so finish() can set
    // stop_ during a slow write.
    std::unique_lock lock(mutex_);
    while (!stop_) {
        lock.unlock();
        drain();
        lock.lock();
        // Wakes after writerPeriod, or sooner when finish() sets stop_ and notifies. The predicate
        // also catches a notify that came while the writer was draining.
        wake_.wait_for(lock, writerPeriod, [this] { return stop_; });
    }
    lock.unlock();
    // A final pass takes the rows queued between the last drain and the stop.
    drain();
}

void FrameLog::drain()
{
    // The snapshot of head_ bounds this pass; rows queued during it wait for the next one.
    uint64_t tail = tail_.load(std::memory_order_relaxed);
    const uint64_t head = head_.load(std::memory_order_acquire);
    for (; tail < head; ++tail) {
        const Row& row = rows_[tail % rows_.size()];
        const double ms = double(row.frameNs) / 1e6;
        // For example, frameNs 16 666 667 gives 16.667 ms and 60.000 fps. A zero frame time writes
        // fps 0 instead of dividing by zero.
        const double fps = row.frameNs ? 1e9 / double(row.frameNs) : 0.0;
        const int temperature = row.temperature > 0.0f ? int(row.temperature + 0.5f) : 0;
        const int watts = row.powerW > 0.0f ? int(row.powerW + 0.5f) : 0;
        // Unmeasured columns are literal 0s. Only the first failure's errno is kept. Later rows
        // are still consumed, so the queue keeps moving.
        if (std::fprintf(file_, "%.3f,%.6f,0,%u,0,%d,%u,%u,0,%d,0,0,0,%llu\n", fps, ms, row.loadPct, temperature,
                         row.coreClockMHz, row.memClockMHz, watts,
                         static_cast<unsigned long long>(row.elapsedNs)) < 0 &&
            !failed_) {
            failed_ = true;
            failedErrno_ = errno;
        }
        ++written_;
        tail_.store(tail + 1, std::memory_order_release);
    }
}

bool FrameLog::finish(std::string& error)
{
    // A repeated call returns the earlier outcome and leaves error as it was.
    if (finished_)
        return !failed_;
    finished_ = true;
    {
        // Setting stop_ under the mutex means the writer cannot miss it between its predicate
        // check and its wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    // After the join the writer has made its last drain, so no other thread touches file_ or
    // failed_ any more.
    writer_.join();
    if (std::fflush(file_) != 0 && !failed_) {
        failed_ = true;
        failedErrno_ = errno;
    }
    if (std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        failedErrno_ = errno;
    }
    file_ = nullptr;
    // The rename happens only if every write, the flush and the close succeeded, so the target
    // path never holds a partial log.
    if (!failed_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        failed_ = true;
        failedErrno_ = errno;
    }
    if (failed_) {
        error = std::strerror(failedErrno_);
        std::remove(temporary_.c_str());
    }
    return !failed_;
}
