#include "ui/wait_dialog.h"

#include "records/version.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>

namespace {

constexpr DialogControl controls[] = {
    {WaitDialog::ControlText, ControlKind::StaticText, "Please wait for 5 sec...", 55, 28, 75, 8},
};

constexpr DialogTemplate waitTemplate{197, 65, "Tuftrun...", 8, 7, controls};

} // namespace

WaitDialog::WaitDialog() : TemplateDialog(waitTemplate, nullptr)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    char title[128] = {};
    std::snprintf(title, sizeof title, "%s - v%d.%d.%d", productName, versionMajor, versionMinor, versionPatch);
    setWindowTitle(QString::fromLatin1(title));
}

void WaitDialog::showNow()
{
    show();
    raise();
    // The window must be on screen before it can be painted; a window
    // manager that never maps it costs at most this wait.
    QElapsedTimer waited;
    waited.start();
    while ((!windowHandle() || !windowHandle()->isExposed()) && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    repaint();
    QCoreApplication::processEvents();
}

void WaitDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void WaitDialog::keyPressEvent(QKeyEvent* event) { event->ignore(); }
