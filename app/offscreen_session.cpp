#include "app/offscreen_session.h"

#include "engine/ov_window_surface.h"

#include <QCoreApplication>
#include <QMetaObject>

OffscreenTarget::OffscreenTarget(int msaa, bool gl3Context)
{
    surface_.setFormat(Orvane_nsp::ovSurfaceFormat(32, 24, 8, msaa, gl3Context));
    surface_.create();
}

void OffscreenTarget::requestQuit(QuitCause cause)
{
    if (quitCause_ == QuitCause::None)
        quitCause_ = cause;
    // Queued: a request made before the loop runs ends it as soon as it does.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void OffscreenLink::postClose()
{
    // The rendering thread asks once per limit; the first is enough.
    if (closePosted_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target = &target_] { target->requestQuit(OffscreenTarget::QuitCause::RunEnded); },
        Qt::QueuedConnection);
}
