#pragma once
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP into a call on the GUI thread, with the
// signal's number, so that Ctrl+C in a terminal or a polite kill ends a run
// the orderly way (display mode restored, score logged) instead of killing it
// mid-frame. The call comes from the event loop, so a signal that arrives
// while none runs is answered by the next one (a message box's, say). While
// the watcher lives, the signals no longer end the process by themselves; when
// it goes, their default action is back.
class TerminationSignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignalWatcher(std::function<void(int signal)> onSignal);
    ~TerminationSignalWatcher() override;
    bool active() const { return notifier_ != nullptr; }

private:
    std::function<void(int signal)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
