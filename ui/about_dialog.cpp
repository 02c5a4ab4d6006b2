#include "ui/about_dialog.h"

#include "records/build_stamp.h"
#include "records/messages.h"
#include "records/version.h"
#include "records/web_addresses.h"
#include "ui/template_geometry.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>

namespace {

QString controlName(int id) { return QStringLiteral("control%1").arg(id); }

template <typename Widget>
Widget* place(Widget* widget, int id, const QRect& rect)
{
    if (id >= 0)
        widget->setObjectName(controlName(id));
    widget->setGeometry(rect);
    TemplateGeometry::fitText(widget);
    return widget;
}

} // namespace

AboutDialog::AboutDialog(QWidget* owner, std::function<int(const char*)> openAddress)
    : QDialog(owner), openAddress_(std::move(openAddress))
{
    if (!openAddress_)
        openAddress_ = [](const char* address) { return openInShell(address); };
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const TemplateGeometry units(font());
    setFixedSize(units.size(267, 179));

    auto* banner = place(new QLabel(this), -1, units.rect(0, 0, 267, 92));
    banner->setPixmap(QPixmap(":/ui/assets/tuftrun_banner.png"));
    banner->setScaledContents(true);

    auto* separator = place(new QFrame(this), -1, units.rect(0, 97, 267, 1));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    // Both lines are built like the template's 128-character buffers.
    char line[128] = {};
    std::snprintf(line, sizeof line, "%s - v%d.%d.%d", productName, versionMajor, versionMinor, versionPatch);
    place(new QLabel(QString::fromLatin1(line), this), ControlVersion, units.rect(6, 102, 251, 8));
    place(new QLabel("Fur shells, GLSL and patience: the Tuftrun developers", this), -1, units.rect(6, 113, 187, 8));
    std::snprintf(line, sizeof line, "Build: [%s @ %s]", buildDate, buildTime);
    place(new QLabel(QString::fromLatin1(line), this), ControlBuild, units.rect(8, 164, 155, 8));

    auto* homePage = place(new QPushButton("Visit Tuftrun @ Orvane", this), ControlHomePage, units.rect(6, 130, 108, 12));
    auto* secondSite =
        place(new QPushButton("Visit Tuftrun @ Brixel", this), ControlSecondSite, units.rect(6, 144, 108, 12));
    auto* ok = place(new QPushButton("OK", this), ControlOk, units.rect(209, 160, 50, 12));
    homePage->setAutoDefault(false);
    secondSite->setAutoDefault(false);
    ok->setDefault(true);
    ok->setFocus();

    connect(homePage, &QPushButton::clicked, this, [this] { openAddress_(web::homePage); });
    connect(secondSite, &QPushButton::clicked, this, [this] { openAddress_(web::secondSitePage); });
    connect(ok, &QPushButton::clicked, this, [this] { done(closedResult); });
}

QWidget* AboutDialog::control(int id) const { return findChild<QWidget*>(controlName(id)); }

void AboutDialog::done(int) { QDialog::done(closedResult); }

int runAboutDialog(QWidget* owner)
{
    AboutDialog dialog(owner);
    return dialog.exec();
}
