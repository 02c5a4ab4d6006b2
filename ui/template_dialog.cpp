/*
 * Builds a Qt dialog from a DialogTemplate: the template font is set first, its dialog units
 * measured, then one widget is created per entry at its template size and the whole set fitted to
 * give the dialog its fixed size. Numbered entries are also indexed by id so subclasses and views
 * reach them through typed lookups, which yield null for a missing id or a different widget type.
 */
#include "ui/template_dialog.h"

#include "ui/control_factory.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

QFont TemplateDialog::templateFont(int points)
{
    QFont font;
    // The second family covers characters the first lacks.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(dialogTemplate)
{
    // The font must be set before units are measured, since every template rectangle scales with
    // it.
    setFont(templateFont(dialogTemplate.fontPoints));
    units_ = DialogUnits::of(font());
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    for (const DialogControl& entry : dialogTemplate.controls) {
        QWidget* widget = createControl(entry, this, templateRect(entry).size());
        controls_.push_back({&entry, widget});
        // Unnumbered entries are kept in controls_ only and cannot be looked up by id.
        if (entry.id != noControlId)
            byId_[entry.id] = widget;
    }
    layoutControls();
}

QRect TemplateDialog::templateRect(const DialogControl& entry) const
{
    return units_.rect(entry.x, entry.y, entry.width, entry.height);
}

void TemplateDialog::layoutControls() { setFixedSize(fitControls(controls_, template_, units_)); }

QWidget* TemplateDialog::control(int id) const
{
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

QAbstractButton* TemplateDialog::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }
QLineEdit* TemplateDialog::field(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
QComboBox* TemplateDialog::list(int id) const { return qobject_cast<QComboBox*>(control(id)); }

void TemplateDialog::setControlText(int id, const QString& text)
{
    QWidget* widget = control(id);
    // Fields, lists and unknown ids are left unchanged.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
}
