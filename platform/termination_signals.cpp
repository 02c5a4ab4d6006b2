#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// The self-pipe: the handler only writes a byte, the signal's number, which is
// all a signal handler may safely do; the GUI thread reads it through its
// event loop.
std::atomic<int> writeEnd{-1};
int readEnd = -1;
constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = char(signal);
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void(int signal)> onSignal)
    : onSignal_(std::move(onSignal))
{
    if (writeEnd.load() >= 0)
        return; // one watcher at a time
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd.store(fds[1]);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        // Signals that came close together are answered once, for the first.
        char bytes[16];
        int first = 0;
        for (ssize_t n; (n = read(readEnd, bytes, sizeof bytes)) > 0;)
            if (first == 0)
                first = bytes[0];
        if (first != 0 && onSignal_)
            onSignal_(first);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : watchedSignals)
        sigaction(signal, &action, nullptr);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (!notifier_)
        return;
    for (int signal : watchedSignals)
        std::signal(signal, SIG_DFL);
    notifier_.reset();
    const int fd = writeEnd.exchange(-1);
    close(fd);
    close(readEnd);
    readEnd = -1;
}

} // namespace platform
