#pragma once
#include "ui/template_dialog.h"

#include <functional>

// The About box: the banner, the name and version line, a credit line, the
// build line, two buttons that open the product's web pages (the box stays
// open) and OK. However it is closed (OK, Escape, the close box) it ends with
// 2, the cancel result.
class AboutDialog final : public TemplateDialog {
    Q_OBJECT
public:
    enum Control { ControlOk = 1, ControlVersion = 1040, ControlBuild = 1042, ControlHomePage = 1043,
                   ControlSecondSite = 1044 };
    static constexpr int closedResult = 2;

    // `openAddress` opens a web address (the desktop's browser by default).
    explicit AboutDialog(QWidget* owner, std::function<int(const char*)> openAddress = {});

    void done(int result) override;

private:
    std::function<int(const char*)> openAddress_;
};

// Shows the About box modally over `owner` and returns its result (2).
int runAboutDialog(QWidget* owner);
