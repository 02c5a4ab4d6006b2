#pragma once
#include "ui/messages.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Stands in for the desktop's message boxes: remembers every box instead of
// showing it. Installed for the lifetime of the object. Defined here, not in
// the support library: the boxes belong to the ui layer, which only the suites
// that use the recorder link.
class MessageRecorder {
public:
    struct Box {
        platform::MessageKind kind;
        std::string caption;
        std::string text;
    };

    MessageRecorder() : boxes_(std::make_shared<std::vector<Box>>())
    {
        setMessagePresenter(std::make_unique<RecordingPresenter>(boxes_));
    }
    ~MessageRecorder() { setMessagesUnattended(true); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<Box>& boxes() const { return *boxes_; }
    // Forgets the boxes seen so far; later ones are still recorded.
    void clear() { boxes_->clear(); }

private:
    class RecordingPresenter final : public platform::MessagePresenter {
    public:
        explicit RecordingPresenter(std::shared_ptr<std::vector<Box>> boxes) : boxes_(std::move(boxes)) {}
        void present(platform::MessageKind kind, const std::string& caption, const std::string& text) override
        {
            boxes_->push_back({kind, caption, text});
        }

    private:
        std::shared_ptr<std::vector<Box>> boxes_;
    };

    std::shared_ptr<std::vector<Box>> boxes_;
};

} // namespace testsupport
