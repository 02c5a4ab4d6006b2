#include "ui/wait_dialog.h"

#include "records/version.h"
#include "ui/template_geometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWindow>

#include <cstdio>

WaitDialog::WaitDialog() : QDialog(nullptr)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    char title[128] = {};
    std::snprintf(title, sizeof title, "%s - v%d.%d.%d", productName, versionMajor, versionMinor, versionPatch);
    setWindowTitle(QString::fromLatin1(title));
    const TemplateGeometry units(font());
    setFixedSize(units.size(197, 65));
    auto* text = new QLabel("Please wait for 5 sec...", this);
    text->setObjectName(QStringLiteral("control%1").arg(ControlText));
    text->setGeometry(units.rect(55, 28, 75, 8));
    TemplateGeometry::fitText(text);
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
