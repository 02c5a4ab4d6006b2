#pragma once

class QOpenGLContext;

namespace Orvane_nsp {

// Whether the GPU was reset under a context made with reset notification
// (GL_ARB_robustness / GL_KHR_robustness). A context without it, or a driver
// without the query, never reports one: nothing is known then. Asked once a
// frame on the thread that renders; the query itself never waits.
class ovResetStatus {
public:
    enum class Status {
        NoReset,
        GuiltyReset,   // this context caused it
        InnocentReset, // another one did
        UnknownReset,  // the driver cannot tell whose
    };

    // With `context` current: finds the query when the context was made
    // with reset notification.
    void attach(QOpenGLContext* context);
    void detach();
    // True when resets are being watched for.
    bool watching() const { return query_ != nullptr; }
    Status poll() const;

private:
    using GetGraphicsResetStatus = unsigned (*)();
    GetGraphicsResetStatus query_ = nullptr;
};

inline bool ovWasReset(ovResetStatus::Status status) { return status != ovResetStatus::Status::NoReset; }

} // namespace Orvane_nsp
