#pragma once
#include <QPixmap>
#include <QSize>

// The program's banner, shown by the startup and About dialogs: a furry ring
// beside the product name, painted at the size its dialog gives it (the same
// picture at every size and on every start, with no picture file to ship).
QPixmap paintBanner(QSize size);
