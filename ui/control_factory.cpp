/*
 * Turns one template entry into a Qt widget of the matching kind, parented to the dialog so that
 * Qt deletes it with the dialog. Shared settings follow: frames go behind and ignore the mouse,
 * numbered controls get a name, hidden entries start hidden.
 */
#include "ui/control_factory.h"

#include "ui/banner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// For example, id 1043 gives "control1043".
QString controlObjectName(int id) { return QStringLiteral("control%1").arg(id); }

QWidget* createControl(const DialogControl& entry, QWidget* dialog, QSize pictureSize)
{
    // A null text, as pictures and lines have, gives an empty string.
    const QString text = entry.text ? QString::fromUtf8(entry.text) : QString();
    QWidget* widget = nullptr;
    switch (entry.kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, dialog);
        // Only the DefaultPushButton kind becomes the dialog's default button.
        button->setDefault(entry.kind == ControlKind::DefaultPushButton);
        widget = button;
        break;
    }
    case ControlKind::Picture: {
        auto* picture = new QLabel(dialog);
        picture->setPixmap(paintBanner(pictureSize));
        widget = picture;
        break;
    }
    case ControlKind::GroupBox:
        widget = new QGroupBox(text, dialog);
        break;
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, dialog);
        // Without this, Qt would uncheck the other radio buttons of the same parent on each click.
        radio->setAutoExclusive(false);
        widget = radio;
        break;
    }
    case ControlKind::CheckBox:
        widget = new QCheckBox(text, dialog);
        break;
    case ControlKind::StaticText:
    case ControlKind::RightAlignedText: {
        auto* label = new QLabel(text, dialog);
        // Plain text, so characters such as < and & show as written and are not read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment((entry.kind == ControlKind::RightAlignedText ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignVCenter);
        widget = label;
        break;
    }
    case ControlKind::EditField:
        widget = new QLineEdit(dialog);
        break;
    case ControlKind::EtchedLine: {
        auto* line = new QFrame(dialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        widget = line;
        break;
    }
    case ControlKind::DropDownList:
        widget = new QComboBox(dialog);
        break;
    }
    if (entry.kind == ControlKind::GroupBox || entry.kind == ControlKind::Picture ||
        entry.kind == ControlKind::EtchedLine) {
        // Frames lie under the controls they surround and never take their clicks.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Moved below every sibling present now, so the controls it surrounds stay clickable and
        // drawn on top.
        widget->lower();
    }
    // Unnumbered entries keep no name and cannot be found by number.
    if (entry.id != noControlId)
        widget->setObjectName(controlObjectName(entry.id));
    if (entry.hidden)
        widget->hide();
    return widget;
}
