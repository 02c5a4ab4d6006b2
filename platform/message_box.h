#pragma once
#include <memory>
#include <string>

namespace platform {

enum class MessageKind { Information, Warning, Error };

// Shows one message to the user and returns when the user has dismissed it.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void present(MessageKind kind, const std::string& caption, const std::string& text) = 0;
};

// Writes the text to the terminal (information to stdout, the rest to stderr)
// and, unless unattended, shows a modal box with one OK button. Safe to call
// from any thread: a box asked for off the GUI thread is shown by the GUI
// thread while the caller waits.
std::unique_ptr<MessagePresenter> createDesktopPresenter(bool unattended);

// For a process told to end while it waits on the user: closes every message
// box and modal dialog now open and keeps later ones from showing (their text
// still reaches the terminal). Call on the GUI thread.
void endModalWindows();
// True once endModalWindows has been called: windows that would wait on the
// user give their text to the terminal instead.
bool modalWindowsEnded();

// The text as the terminal and the box show it: the "\n\r" line breaks of the
// program's messages become plain newlines.
std::string plainLineBreaks(const std::string& text);

} // namespace platform
