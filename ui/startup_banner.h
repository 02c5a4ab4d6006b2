#pragma once
#include <QPixmap>
#include <QSize>

// The startup dialog's banner: a furry ring beside the product name, painted
// at the given size (the same picture at every size and on every run).
QPixmap paintStartupBanner(QSize size);
