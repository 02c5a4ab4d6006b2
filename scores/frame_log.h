#pragma once
#include "records/frame_recorder.h"
#include "records/system_summary.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The first two lines of a frame log: the machine, in the columns the common
// frame-log tools read.
struct FrameLogHeader {
    std::string os, cpu, gpu, ram, kernel, driver, cpuscheduler;
};
FrameLogHeader frameLogHeader(const SystemSummary& summary);

// One CSV row per presented frame, in the layout the common frame-time
// logging tools write: a machine line, then
// "fps,frametime,cpu_load,gpu_load,cpu_temp,gpu_temp,gpu_core_clock,gpu_mem_clock,
// gpu_vram_used,gpu_power,ram_used,swap_used,process_rss,elapsed" and a row
// per frame (frametime in milliseconds, elapsed in nanoseconds since the run
// began; gpu_load in percent, the clocks in MHz, gpu_power in whole watts,
// from the newest one-second reading; every column we do not measure, or the
// card does not tell, 0). The rendering thread only puts
// the row in a queue sized before the first frame; a writer thread of its own
// takes it to the disk. Written to a temporary file, renamed into place by
// finish().
class FrameLog final : public FrameSink {
public:
    // 2^16 rows: a quarter of a second of disk stall at 250 000 frames per
    // second before a row would be lost.
    static constexpr size_t defaultQueueRows = size_t(1) << 16;

    // Null, with the reason in `error`, when the file cannot be created.
    static std::unique_ptr<FrameLog> open(const std::string& path, const FrameLogHeader& header,
                                          std::string& error, size_t queueRows = defaultQueueRows);
    ~FrameLog() override;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Rendering thread: never waits, never allocates. A full queue (the disk
    // far behind) loses the row and counts it.
    void frameShown(uint64_t frameNs, uint64_t elapsedNs, float temperature,
                    const GpuReadings& gpu) noexcept override;
    // A row with the temperature alone.
    void frameShown(uint64_t frameNs, uint64_t elapsedNs, float temperature) noexcept
    {
        frameShown(frameNs, elapsedNs, temperature, GpuReadings{});
    }

    // Writes what is queued, stops the writer and renames the file into
    // place. Once only; false, with the reason, when the file could not be
    // completed (it is removed then).
    bool finish(std::string& error);

    uint64_t rowsDropped() const { return dropped_.load(); }
    uint64_t rowsWritten() const { return written_; }

private:
    // Small: the queue holds tens of thousands. 0 stands for "not known",
    // as the columns write it.
    struct Row {
        uint64_t frameNs;
        uint64_t elapsedNs;
        float temperature;
        float powerW;
        uint32_t coreClockMHz;
        uint32_t memClockMHz;
        uint32_t loadPct;
    };
    FrameLog(std::string path, std::string temporary, std::FILE* file, size_t queueRows);
    void writeLoop();
    void drain();

    const std::string path_;
    const std::string temporary_;
    std::FILE* file_;
    std::vector<Row> rows_;
    std::atomic<uint64_t> head_{0}; // rows queued (rendering thread)
    std::atomic<uint64_t> tail_{0}; // rows taken (writer thread)
    std::atomic<uint64_t> dropped_{0};
    uint64_t written_ = 0;
    bool failed_ = false;
    int failedErrno_ = 0;
    bool finished_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread writer_;
};
