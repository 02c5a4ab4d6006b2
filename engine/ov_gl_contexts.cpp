/*
 * Owns the engine's Qt OpenGL objects and decides when each may be destroyed. adopt and destroy
 * change the window list under mutex_, and releaseAll takes the whole list out before disposing of
 * it. The first setDummy or adopt registers a Qt post routine, so the GUI application's destructor
 * reaches applicationEnding; the destructor unregisters it. dispose either deletes an object or
 * lets go of it, depending on whether the application exists and which thread owns it.
 */
#include "engine/ov_gl_contexts.h"

#include "engine/ov_engine_context.h"
#include "engine/ov_render_window.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <algorithm>

namespace Orvane_nsp {

namespace {

// Destroys `object` when Qt allows it here and now, otherwise lets go of it.
template <typename T>
void dispose(std::unique_ptr<T>& object, const QObject* qtSide)
{
    if (!object)
        return;
    // An object with no QObject to check is deleted whenever an application exists. Otherwise
    // release() gives up ownership without deleting, and the process end takes the object.
    if (QCoreApplication::instance() && (!qtSide || qtSide->thread() == QThread::currentThread()))
        object.reset();
    else
        (void)object.release();
}

// Qt runs this from the GUI application's destructor; the routine list is
// emptied once run, so the next engine start adds it again.
void releaseAtApplicationEnd() { ovEngineContext::instance().glContexts.applicationEnding(); }

} // namespace

ovGlContexts::ovGlContexts() = default;

ovGlContexts::~ovGlContexts()
{
    // An application that outlives the engine must not call back into it.
    if (releaseRoutineAdded_)
        qRemovePostRoutine(releaseAtApplicationEnd);
    // Anything not already disposed of is handled here, with the same thread and application
    // checks as everywhere else.
    releaseAll();
}

void ovGlContexts::releaseWhenApplicationEnds()
{
    std::lock_guard lock(mutex_);
    // The routine is added at most once, and never without an application, since qAddPostRoutine
    // needs one.
    if (releaseRoutineAdded_ || !QCoreApplication::instance())
        return;
    releaseRoutineAdded_ = true;
    qAddPostRoutine(releaseAtApplicationEnd);
}

void ovGlContexts::setDummy(std::unique_ptr<QOffscreenSurface> surface, std::unique_ptr<QOpenGLContext> context)
{
    // Any earlier pair is disposed of first, so replacing the dummy does not simply drop it.
    releaseDummy();
    dummySurface_ = std::move(surface);
    dummyContext_ = std::move(context);
    releaseWhenApplicationEnds();
}

void ovGlContexts::releaseDummy()
{
    // The context goes before the surface it was made current on.
    dispose(dummyContext_, dummyContext_.get());
    dispose(dummySurface_, dummySurface_.get());
}

ovRenderWindow* ovGlContexts::adopt(std::unique_ptr<ovRenderWindow> renderWindow)
{
    // Registering before taking the lock matters: releaseWhenApplicationEnds takes the same
    // non-recursive mutex, so calling it under the lock would deadlock.
    releaseWhenApplicationEnds();
    ovRenderWindow* handle = renderWindow.get();
    std::lock_guard lock(mutex_);
    renderWindows_.push_back(std::move(renderWindow));
    return handle;
}

void ovGlContexts::destroy(ovRenderWindow* renderWindow)
{
    // The window is taken out under the lock but disposed of after it is released. A pointer that
    // is not in the list is ignored.
    std::unique_ptr<ovRenderWindow> owned;
    {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(renderWindows_.begin(), renderWindows_.end(),
                                  [renderWindow](const auto& window) { return window.get() == renderWindow; });
        if (found == renderWindows_.end())
            return;
        owned = std::move(*found);
        renderWindows_.erase(found);
    }
    dispose(owned, owned->context());
}

void ovGlContexts::applicationEnding()
{
    {
        std::lock_guard lock(mutex_);
        // Qt empties its routine list after running it, so the flag is cleared: the destructor
        // then does not remove a routine that is already gone, and a later engine start can add it
        // again.
        releaseRoutineAdded_ = false;
    }
    releaseAll();
}

int ovGlContexts::renderWindowCount() const
{
    std::lock_guard lock(mutex_);
    return int(renderWindows_.size());
}

void ovGlContexts::releaseAll()
{
    std::vector<std::unique_ptr<ovRenderWindow>> windows;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the list under the lock, so the windows can be disposed of without
        // holding it; the dummy goes last.
        windows.swap(renderWindows_);
    }
    for (auto& window : windows)
        dispose(window, window->context());
    releaseDummy();
}

} // namespace Orvane_nsp
