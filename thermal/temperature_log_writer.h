#pragma once
#include <atomic>
#include <string>
#include <string_view>

namespace thermal {

// Writes the GPU temperature log, an XML file in Windows-1252 with CR LF line
// ends: a header naming the product and the graphics card, one line per
// sample, and the closing line. Every line reaches the file with one write(2)
// as soon as it is written, so the file on disk is always complete up to its
// last sample; the closing line is written by close(), by the destructor, or by
// closeNow() on a way out that runs no destructors.
//
// One writer writes one file once: a file that cannot be created is not
// reported and not tried again, and every later call does nothing.
class TemperatureLogWriter {
public:
    static constexpr const char* unknownCardName = "Unknown Graphics Card";

    TemperatureLogWriter() = default;
    ~TemperatureLogWriter();
    TemperatureLogWriter(const TemperatureLogWriter&) = delete;
    TemperatureLogWriter& operator=(const TemperatureLogWriter&) = delete;

    // Creates (or truncates) the file and writes the header. `cardName` is
    // UTF-8; an empty one is written as "Unknown Graphics Card", a long one is
    // cut so that its line stays within 255 characters. False when the file
    // cannot be created or this writer was opened before.
    bool open(const std::string& path, std::string_view cardName);

    // One sample line: degrees Celsius and Fahrenheit, and seconds of run
    // time, each with two decimals. Skipped when the file is not open or a
    // write failed before.
    void writeSample(float celsius, double seconds);

    // Writes the closing line (once, whoever comes first) and closes the file.
    void close();

    // Writes the closing line now, for a way out that skips destructors (a
    // stop that ends the process with _Exit, a fatal-signal handler). Uses only
    // atomics, write(2), lseek(2), ftruncate(2) and nanosleep(2), so it is
    // async-signal-safe, and may be called from any thread while another one
    // writes samples: it waits up to 100 ms for a sample line being written to
    // be complete, so that the closing line comes last. A writer not opened
    // yet will not open a file afterwards. The descriptor stays open until
    // close(), the destructor or the end of the process.
    void closeNow() noexcept;

    // The header has been written and the closing line not yet.
    bool isOpen() const { return state_.load() == State::Ready; }

private:
    enum class State {
        Unopened, // open() not called yet
        Ready,    // header written, samples welcome
        Writing,  // a line is being written
        Closing,  // a line is being written and closeNow() waits for it
        Drained,  // that line is done; only the closing line may follow
        Finished, // closing line written
        Failed,   // the file could not be created or written
    };

    bool writeAll(std::string_view bytes);
    // Writes `line` while holding the Writing state; Ready again afterwards
    // (Drained when closeNow() waits), Failed when the write failed.
    void writeLine(std::string_view line);

    std::atomic<int> fd_{-1};
    std::atomic<State> state_{State::Unopened};
    static_assert(std::atomic<State>::is_always_lock_free, "closeNow needs lock-free atomics");
};

} // namespace thermal
