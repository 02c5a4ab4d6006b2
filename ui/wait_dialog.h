#pragma once
#include "ui/template_dialog.h"

// The notice "Please wait for 5 sec..." shown, without owner and modeless,
// while the main thread is blocked in the timer check. It takes no input.
class WaitDialog final : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int ControlText = 1055;

    WaitDialog();
    // Shows the notice and paints it now: the caller is about to block, and
    // nothing would paint it afterwards.
    void showNow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
