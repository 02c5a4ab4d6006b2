#pragma once
#include <memory>
#include <mutex>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;

namespace Orvane_nsp {

class ovRenderWindow;

// The engine's Qt OpenGL objects: the hidden dummy context that answers
// hardware questions before any window exists, and the render windows.
//
// Qt lets them be destroyed only while the GUI application exists, and a
// context only on the thread it belongs to. So they go at engine shutdown or,
// when the application ends first, from the application's own destructor,
// where Qt runs its clean-up routines while it still works. Whatever neither
// reaches - a context still held by a rendering thread that never finished -
// is left to the ending process rather than destroyed under that thread.
class ovGlContexts {
public:
    ovGlContexts();
    ~ovGlContexts();
    ovGlContexts(const ovGlContexts&) = delete;
    ovGlContexts& operator=(const ovGlContexts&) = delete;

    void setDummy(std::unique_ptr<QOffscreenSurface> surface, std::unique_ptr<QOpenGLContext> context);
    void releaseDummy();
    ovRenderWindow* adopt(std::unique_ptr<ovRenderWindow> renderWindow);
    // Called on the thread that owns the window's context.
    void destroy(ovRenderWindow* renderWindow);
    int renderWindowCount() const;
    // Every object above, dummy context last.
    void releaseAll();
    // The GUI application is being destroyed: the last moment Qt allows it.
    void applicationEnding();

private:
    void releaseWhenApplicationEnds();

    mutable std::mutex mutex_; // render windows are made on the rendering thread
    std::unique_ptr<QOffscreenSurface> dummySurface_;
    std::unique_ptr<QOpenGLContext> dummyContext_;
    std::vector<std::unique_ptr<ovRenderWindow>> renderWindows_;
    bool releaseRoutineAdded_ = false;
};

} // namespace Orvane_nsp
