#pragma once
#include "ui/dialog_template.h"

#include <QSize>

class QWidget;

// Makes the widget for one template entry, child of `dialog`, showing the
// template's text; a picture is painted at `pictureSize`. Numbered controls
// are named "control<N>" so that they can be found by their number. Radio
// buttons are not made exclusive: the dialog decides which one is checked.
QWidget* createControl(const DialogControl& entry, QWidget* dialog, QSize pictureSize);

// The name createControl gives the control numbered `id`.
QString controlObjectName(int id);
