#pragma once
#include "ui/dialog_template.h"
#include "ui/dialog_units.h"

#include <QRect>
#include <QSize>

#include <span>

class QWidget;

// Fits a template's controls to the texts they show and to the style that
// draws them, so that no text, indicator or frame is cut or crossed whatever
// the language and the desktop's font.

struct PlacedControl {
    const DialogControl* entry;
    QWidget* widget;
};

// The width a control needs to show its whole text (0: any width will do).
int neededWidth(const PlacedControl& control);
// The height a control needs: its text line, its check or radio indicator as
// the style draws it, the frame of a button or field (0: any height will do).
int neededHeight(const PlacedControl& control);
// Where a group box of the given size lets its contents go, inside its own
// rectangle: below its title, inside its frame.
QRect groupContents(QWidget* groupBox, QSize size);

// Places every control: at its template place when everything fits there;
// a text wider than its control widens it towards the side the text grows to,
// kept inside the dialog's margin (the dialog widens when even that is not
// enough); a control lower than it needs grows into the free room below it;
// a group box whose title would reach its first row takes room above it.
// Only what fits nowhere else moves the rows below down and makes the dialog
// taller. Returns the dialog's client size.
QSize fitControls(std::span<const PlacedControl> controls, const DialogTemplate& dialog, const DialogUnits& units);
