#include "platform/message_box.h"
#include "platform/queued_call.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace platform {

std::string plainLineBreaks(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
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

void writeToTerminal(MessageKind kind, const std::string& text)
{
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
        if (unattended_ || !app)
            return;
        if (QThread::currentThread() == app->thread())
            showModalBox(kind, caption, plain);
        else
            postCall(app, [&] { showModalBox(kind, caption, plain); }, Qt::BlockingQueuedConnection);
    }

private:
    bool unattended_;
};

} // namespace

std::unique_ptr<MessagePresenter> createDesktopPresenter(bool unattended)
{
    return std::make_unique<DesktopPresenter>(unattended);
}

} // namespace platform
