#pragma once
#include "ui/startup_dialog_services.h"
#include "ui/startup_dialog_template.h"

#include <QDialog>

#include <map>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;

// How the dialog ended: "Go!" (1), "Quit" or Escape (2), the close box (0).
enum StartupDialogResult : int { StartupClosed = 0, StartupGo = 1, StartupQuit = 2 };

// Dialog units of a font: a quarter of its average character width across,
// an eighth of its height down.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
};
DialogBaseUnits dialogBaseUnits(const QFont& font);

// The run set-up dialog shown before anything renders. It opens with fixed
// starting values, writes the user's choice into RunSettings on "Go!", and is
// shown in the language of the active language table, which must be loaded.
// Controls are found by their template number.
class StartupDialog final : public QDialog {
    Q_OBJECT
public:
    explicit StartupDialog(StartupDialogServices services, QWidget* parent = nullptr);

    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;
    QLineEdit* field(int id) const;
    QComboBox* list(int id) const;
    // Every control with its template entry, in template order (including the
    // unnumbered picture, line and label).
    struct Control {
        const DialogControl* entry;
        QWidget* widget;
    };
    const std::vector<Control>& controls() const { return controls_; }
    // A control's place as its template gives it, in pixels.
    QRect templateRect(const DialogControl& entry) const;
    // The width a control needs to show its whole text.
    int neededWidth(const Control& control) const;
    const DialogBaseUnits& baseUnits() const { return units_; }

    // Sets the active language table's texts and title on the dialog.
    void applyLanguageToDialog();
    // Contest mode is possible only for a full-screen, time-based benchmark.
    void updateContestModeBox();

    // The dialog's font: the template's 8 points in a sans face, with a CJK
    // face behind it for the Chinese texts.
    static QFont dialogFont();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void layoutControls();
    void initialise();
    void connectReactions();
    void setControlText(int id, const QString& text);
    void setEnabled(std::initializer_list<int> ids, bool enabled);
    void setChecked(int id, bool checked);
    bool isChecked(int id) const;
    void enableStandardSizes(bool enabled);

    void onClicked(int id);
    void onStabilityTestClicked();
    void onBenchmarkingClicked();
    void onLanguageChanged(int index);
    void onCheckTimerSanity();
    void onGo();
    void openAddress(const std::string& address);

    StartupDialogServices services_;
    DialogBaseUnits units_;
    std::vector<Control> controls_;
    std::map<int, QWidget*> byId_;
    std::map<QAbstractButton*, QButtonGroup*> groupOf_;
};
