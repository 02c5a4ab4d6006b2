#pragma once
#include "ui/startup_dialog_model.h"
#include "ui/template_dialog.h"

// The run set-up dialog shown before anything renders: a view of
// StartupDialogModel, which holds the choices and their rules. It is shown in
// the language of the active language table, which must be loaded.
class StartupDialog final : public TemplateDialog {
    Q_OBJECT
public:
    explicit StartupDialog(StartupDialogServices services, QWidget* parent = nullptr);

    const StartupDialogModel& model() const { return model_; }

    // Sets the active language table's texts and title on the dialog.
    void applyLanguageToDialog();

    // The dialog's font: the template's 8 points in a sans face, with a CJK
    // face behind it for the Chinese texts.
    static QFont dialogFont();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillLists();
    void connectControls();
    // Shows the model's checked and enabled states and field texts.
    void showModel();
    void onClicked(int id);

    StartupDialogServices services_;
    StartupDialogModel model_;
};
