#pragma once
#include "ui/control_fitting.h"
#include "ui/dialog_template.h"
#include "ui/dialog_units.h"

#include <QDialog>

#include <map>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;

// A dialog built from its template: one widget per template entry, placed by
// dialog units of the template's font and fitted to its texts and the style
// (see fitControls). Controls are found by their template number.
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;
    QLineEdit* field(int id) const;
    QComboBox* list(int id) const;
    // Every control with its template entry, in template order (including the
    // unnumbered pictures, lines and labels).
    const std::vector<PlacedControl>& controls() const { return controls_; }
    // A control's place as its template gives it, in pixels.
    QRect templateRect(const DialogControl& entry) const;
    int neededWidth(const PlacedControl& control) const { return ::neededWidth(control); }
    int neededHeight(const PlacedControl& control) const { return ::neededHeight(control); }
    const DialogUnits& baseUnits() const { return units_; }

    // The font of a template of `points` points: a sans face, with a CJK face
    // behind it for the Chinese texts.
    static QFont templateFont(int points);

protected:
    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent);

    // Sets the text of a button, group box or label.
    void setControlText(int id, const QString& text);
    // Places the controls again, after texts or list entries changed.
    void layoutControls();

private:
    const DialogTemplate& template_;
    DialogUnits units_;
    std::vector<PlacedControl> controls_;
    std::map<int, QWidget*> byId_;
};
