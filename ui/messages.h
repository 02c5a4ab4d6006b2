#pragma once
#include "platform/message_box.h"

#include <memory>

// The program's message boxes: printf-style text (at most 4095 characters,
// longer texts are cut), caption "Orvane Tuftrun", one OK button. Each call
// returns when the user has closed the box. Every text is also written to the
// terminal.
void showInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void showWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void showError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens a web address in the desktop's browser; null or empty does nothing.
int openInShell(const char* target);

inline constexpr const char* messageCaption = "Orvane Tuftrun";
inline constexpr size_t messageBufferSize = 4096;

// The presenter behind the three boxes; tests put a recorder in its place.
void setMessagePresenter(std::unique_ptr<platform::MessagePresenter> presenter);
// Desktop boxes (false) or terminal only (true).
void setMessagesUnattended(bool unattended);
