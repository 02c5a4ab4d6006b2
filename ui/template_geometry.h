#pragma once
#include <QFont>
#include <QRect>

// Places controls by dialog-template units, which scale with the dialog's
// font: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its height. A layout written in these units
// keeps its proportions with any font the desktop uses.
class QWidget;

class TemplateGeometry {
public:
    explicit TemplateGeometry(const QFont& font);
    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;
    // Widens a text control whose text the desktop's font draws wider than
    // its template allows, as far as its dialog's width: text is never cut.
    static void fitText(QWidget* control);

private:
    int baseX_ = 6;
    int baseY_ = 13;
};
