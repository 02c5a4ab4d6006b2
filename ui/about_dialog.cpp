/*
 * Builds the About box from a constant control table, fills in the version and build lines and
 * lays the controls out. It then wires the two web buttons and OK. All ways of closing are
 * funnelled through the overridden done.
 */
#include "ui/about_dialog.h"

#include "records/build_stamp.h"
#include "records/version.h"
#include "records/web_addresses.h"
#include "ui/messages.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr int noId = noControlId;
using K = ControlKind;

// Positions and sizes are in dialog units. Entries with noId are decoration that the code never
// looks up.
constexpr DialogControl controls[] = {
    {AboutDialog::ControlOk, K::DefaultPushButton, "OK", 209, 160, 50, 12},
    {noId, K::EtchedLine, nullptr, 0, 97, 267, 1},
    {AboutDialog::ControlVersion, K::StaticText, "Orvane Graphics Benchmarks Series", 6, 102, 251, 8},
    {noId, K::StaticText, "Fur shells, GLSL and patience: the Tuftrun developers", 6, 113, 187, 8},
    {AboutDialog::ControlBuild, K::StaticText, "Static", 8, 164, 155, 8},
    {AboutDialog::ControlHomePage, K::PushButton, "Visit Tuftrun @ Orvane", 6, 130, 108, 12},
    {noId, K::Picture, nullptr, 0, 0, 267, 92},
    {AboutDialog::ControlSecondSite, K::PushButton, "Visit Tuftrun @ Brixel", 6, 144, 108, 12},
};

constexpr DialogTemplate aboutTemplate{267, 179, "About", 8, 6, controls};

} // namespace

AboutDialog::AboutDialog(QWidget* owner, std::function<int(const char*)> openAddress)
    : TemplateDialog(aboutTemplate, owner), openAddress_(std::move(openAddress))
{
    // An empty function falls back to openInShell, so a caller may supply its own opener.
    if (!openAddress_)
        openAddress_ = [](const char* address) { return openInShell(address); };
    // The title bar gets only a close box: no minimize, maximize or context-help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Both lines are built like the template's 128-character buffers.
    char line[128] = {};
    // snprintf cuts the text at 127 characters and always terminates the buffer.
    std::snprintf(line, sizeof line, "%s - v%d.%d.%d", productName, versionMajor, versionMinor, versionPatch);
    setControlText(ControlVersion, QString::fromLatin1(line));
    std::snprintf(line, sizeof line, "Build: [%s @ %s]", buildDate, buildTime);
    setControlText(ControlBuild, QString::fromLatin1(line));
    // This runs after both texts are set, so the layout works from the final strings.
    layoutControls();

    auto* homePage = qobject_cast<QPushButton*>(control(ControlHomePage));
    auto* secondSite = qobject_cast<QPushButton*>(control(ControlSecondSite));
    auto* ok = qobject_cast<QPushButton*>(control(ControlOk));
    // Neither web button becomes default when focused, so Enter stays with OK, the template's
    // default button.
    homePage->setAutoDefault(false);
    secondSite->setAutoDefault(false);
    ok->setFocus();

    // The box stays open, and the opener's return value is ignored.
    connect(homePage, &QPushButton::clicked, this, [this] { openAddress_(web::homePage); });
    connect(secondSite, &QPushButton::clicked, this, [this] { openAddress_(web::secondSitePage); });
    connect(ok, &QPushButton::clicked, this, [this] { done(closedResult); });
}

// accept and reject both end up here, so whatever result they pass is replaced.
void AboutDialog::done(int) { QDialog::done(closedResult); }

int runAboutDialog(QWidget* owner)
{
    AboutDialog dialog(owner);
    return dialog.exec();
}
