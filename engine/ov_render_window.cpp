#include "engine/ov_render_window.h"

#include "engine/ov_window_surface.h"

#include <QCoreApplication>
#include <QOpenGLFunctions>
#include <QThread>

namespace Orvane_nsp {

ovRenderWindow::ovRenderWindow(ovWindowSurface* surface, std::unique_ptr<QOpenGLContext> context, int width, int height)
    : surface_(surface), context_(std::move(context)), width_(width), height_(height)
{
}

ovRenderWindow::~ovRenderWindow()
{
    if (context_ && QOpenGLContext::currentContext() == context_.get())
        context_->doneCurrent();
}

bool ovRenderWindow::makeCurrent() { return context_ && context_->makeCurrent(surface_); }

void ovRenderWindow::present()
{
    if (!context_)
        return;
    if (surface_->isExposedForRendering())
        context_->swapBuffers(surface_);
    else
        context_->functions()->glFlush(); // minimised or covered: still do the work, show nothing
}

void ovRenderWindow::releaseFromThread()
{
    if (!context_ || context_->thread() != QThread::currentThread())
        return;
    if (QOpenGLContext::currentContext() == context_.get())
        context_->doneCurrent();
    if (auto* app = QCoreApplication::instance())
        context_->moveToThread(app->thread());
}

} // namespace Orvane_nsp
