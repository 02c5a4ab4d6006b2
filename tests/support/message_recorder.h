#pragma once
#include "records/messages.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Stands in for the desktop's message boxes: remembers every box instead of
// showing it. Installed for the lifetime of the object.
class MessageRecorder {
public:
    struct Box {
        platform::MessageKind kind;
        std::string caption;
        std::string text;
    };

    MessageRecorder();
    ~MessageRecorder();
    const std::vector<Box>& boxes() const { return *boxes_; }
    // Forgets the boxes seen so far; later ones are still recorded.
    void clear() { boxes_->clear(); }

private:
    std::shared_ptr<std::vector<Box>> boxes_;
};

} // namespace testsupport
