#pragma once
#include <QOpenGLContext>

#include <memory>

namespace Orvane_nsp {

class ovWindowSurface;

// An OpenGL context bound to one window surface. It belongs to the thread that
// created it until handed over with releaseFromThread().
class ovRenderWindow {
public:
    ovRenderWindow(ovWindowSurface* surface, std::unique_ptr<QOpenGLContext> context, int width, int height);
    ~ovRenderWindow();
    ovRenderWindow(const ovRenderWindow&) = delete;
    ovRenderWindow& operator=(const ovRenderWindow&) = delete;

    bool makeCurrent();
    void present();
    // Called by the thread that renders, when it is done: the context stops
    // being current there and moves to the GUI thread, which destroys it.
    void releaseFromThread();

    QOpenGLContext* context() const { return context_.get(); }
    ovWindowSurface* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    ovWindowSurface* surface_;
    std::unique_ptr<QOpenGLContext> context_;
    int width_;
    int height_;
};

} // namespace Orvane_nsp
