/*
 * Formats message texts with printf rules into a fixed buffer and passes them, with the shared
 * caption, to one replaceable presenter kept behind a mutex. The presenter starts as the desktop
 * one, created on first use; setMessagePresenter and setMessagesUnattended swap it.
 */
#include "ui/messages.h"

#include "platform/shell.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex presenterMutex;
std::unique_ptr<platform::MessagePresenter>& presenterSlot()
{
    static std::unique_ptr<platform::MessagePresenter> presenter = platform::createDesktopPresenter(false);
    return presenter;
}

void present(platform::MessageKind kind, const char* format, va_list args)
{
    // Zeroed so that a null format shows an empty text; vsnprintf cuts anything beyond 4095
    // characters and still ends the buffer with a terminator.
    char buffer[messageBufferSize] = {};
    if (format)
        std::vsnprintf(buffer, sizeof buffer, format, args);
    platform::MessagePresenter* presenter;
    {
        std::lock_guard lock(presenterMutex);
        // Only the lookup holds the lock, so an open box never stops another thread from replacing
        // the presenter.
        presenter = presenterSlot().get();
    }
    if (presenter)
        presenter->present(kind, messageCaption, buffer);
}

} // namespace

void showInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    present(platform::MessageKind::Information, format, args);
    va_end(args);
}

void showWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    present(platform::MessageKind::Warning, format, args);
    va_end(args);
}

void showError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    present(platform::MessageKind::Error, format, args);
    va_end(args);
}

int openInShell(const char* target) { return platform::openInShell(target); }

void setMessagePresenter(std::unique_ptr<platform::MessagePresenter> presenter)
{
    std::lock_guard lock(presenterMutex);
    presenterSlot() = std::move(presenter);
}

void setMessagesUnattended(bool unattended)
{
    setMessagePresenter(platform::createDesktopPresenter(unattended));
}
