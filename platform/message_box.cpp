/*
 * Shows the program's messages on the terminal and, when a QApplication exists and boxes are
 * wanted, in a modal Qt message box. DesktopPresenter always writes to the terminal first. It then
 * shows the box on the GUI thread, either directly or through a blocking posted call from another
 * thread. endModalWindows sets a process-wide flag that present checks, and it dismisses the modal
 * windows already open.
 */
#include "platform/message_box.h"
#include "platform/queued_call.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {

std::string plainLineBreaks(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // For example, "a\n\rb" becomes "a\nb"; any other '\r' is simply dropped.
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') {
            plain += '\n';
            ++i;
        } else if (text[i] != '\r') {
            plain += text[i];
        }
    }
    return plain;
}

namespace {

std::mutex terminalMutex;
std::atomic<bool> modalWindowsOver{false};

void writeToTerminal(MessageKind kind, const std::string& text)
{
    // The lock keeps messages written from several threads from interleaving on the terminal.
    std::lock_guard lock(terminalMutex);
    FILE* stream = kind == MessageKind::Information ? stdout : stderr;
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void showModalBox(MessageKind kind, const std::string& caption, const std::string& text)
{
    QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                             : kind == MessageKind::Warning   ? QMessageBox::Warning
                                                              : QMessageBox::Critical;
    // The caption is read as UTF-8 and the text in the local 8-bit encoding.
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok);
    box.exec();
}

class DesktopPresenter final : public MessagePresenter {
public:
    explicit DesktopPresenter(bool unattended) : unattended_(unattended) {}

    void present(MessageKind kind, const std::string& caption, const std::string& text) override
    {
        const std::string plain = plainLineBreaks(text);
        writeToTerminal(kind, plain);
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // With no QApplication, for example in a console-only or plain QGuiApplication run, there
        // are no widgets, so the terminal copy is all the user gets.
        if (unattended_ || modalWindowsOver.load() || !app)
            return;
        // Off the GUI thread, the box is shown on the application's thread with a blocking queued
        // connection while this call waits, which keeps the by-reference captures alive.
        if (QThread::currentThread() == app->thread())
            showModalBox(kind, caption, plain);
        else
            postCall(app, [&] { showModalBox(kind, caption, plain); }, Qt::BlockingQueuedConnection);
    }

private:
    bool unattended_;
};

} // namespace

void endModalWindows()
{
    // The flag is set before closing anything, so from then on present sends new messages to the
    // terminal only.
    modalWindowsOver.store(true);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // done() rather than close(): a dialog may refuse a close, never done().
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden and non-modal windows are left open.
        if (!window->isVisible() || !window->isModal())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
    }
}

bool modalWindowsEnded() { return modalWindowsOver.load(); }

std::unique_ptr<MessagePresenter> createDesktopPresenter(bool unattended)
{
    return std::make_unique<DesktopPresenter>(unattended);
}

} // namespace platform
