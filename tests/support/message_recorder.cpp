/*
 * Installs a presenter that appends each message box to a vector it shares with the recorder, so
 * the test reads what the presenter collected.
 */
#include "tests/support/message_recorder.h"

namespace testsupport {
namespace {
class RecordingPresenter final : public platform::MessagePresenter {
public:
    // Shared ownership keeps the vector alive for as long as either the recorder or the presenter
    // holds it.
    explicit RecordingPresenter(std::shared_ptr<std::vector<MessageRecorder::Box>> boxes) : boxes_(std::move(boxes)) {}
    void present(platform::MessageKind kind, const std::string& caption, const std::string& text) override
    {
        boxes_->push_back({kind, caption, text});
    }

private:
    std::shared_ptr<std::vector<MessageRecorder::Box>> boxes_;
};
} // namespace

MessageRecorder::MessageRecorder() : boxes_(std::make_shared<std::vector<Box>>())
{
    setMessagePresenter(std::make_unique<RecordingPresenter>(boxes_));
}

// The destructor sets messages unattended and does not reinstall any presenter.
MessageRecorder::~MessageRecorder() { setMessagesUnattended(true); }

} // namespace testsupport
