/*
 * Computes pixel geometry for a dialog template's widgets. A Fitting converts each entry's
 * dialog-unit rectangle to pixels and widens controls whose text does not fit. It grows short
 * controls into free room below and raises group boxes whose title would reach their first child.
 * Where room runs out it records insertions: extra pixels at a template row that push everything
 * from that row down. run then applies the shifted rectangles to the widgets and returns the
 * dialog's size.
 */
#include "ui/control_fitting.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

// The pixel width a control's content needs. It is 0 for kinds that are never widened and for an
// empty drop-down list.
int neededWidth(const PlacedControl& control)
{
    QWidget* widget = control.widget;
    const QFontMetrics metrics(widget->font());
    switch (control.entry->kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
        auto* button = static_cast<QPushButton*>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        // Each side gets the button margin plus the frame width.
        const int margins = 2 * (widget->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, widget) +
                                 widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget));
        return metrics.horizontalAdvance(button->text()) + margins;
    }
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
        return widget->sizeHint().width();
    case ControlKind::GroupBox:
        return static_cast<QGroupBox*>(widget)->minimumSizeHint().width();
    case ControlKind::StaticText:
    case ControlKind::RightAlignedText:
        return metrics.horizontalAdvance(static_cast<QLabel*>(widget)->text());
    case ControlKind::DropDownList: {
        auto* list = static_cast<QComboBox*>(widget);
        return list->count() > 0 ? list->minimumSizeHint().width() : 0;
    }
    case ControlKind::Picture:
    case ControlKind::EditField:
    case ControlKind::EtchedLine:
        return 0;
    }
    return 0;
}

// The pixel height a control's content needs. Group boxes and pictures give 0, so fitHeight never
// grows them. An etched line gives 2, matching the constructor's minimum.
int neededHeight(const PlacedControl& control)
{
    QWidget* widget = control.widget;
    QStyle* style = widget->style();
    const int line = QFontMetrics(widget->font()).height();
    switch (control.entry->kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton:
        return line + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    case ControlKind::RadioButton:
        return std::max(line, style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, widget));
    case ControlKind::CheckBox:
        return std::max(line, style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget));
    case ControlKind::StaticText:
    case ControlKind::RightAlignedText:
        return line;
    case ControlKind::EditField:
        return widget->minimumSizeHint().height();
    case ControlKind::DropDownList:
        return widget->sizeHint().height();
    case ControlKind::EtchedLine:
        return 2;
    case ControlKind::GroupBox:
    case ControlKind::Picture:
        return 0;
    }
    return 0;
}

// The group box's contents rectangle at `size`, in the box's own coordinates, as the style reports
// it. Its top is the room the frame and title take.
QRect groupContents(QWidget* groupBox, QSize size)
{
    auto* box = static_cast<QGroupBox*>(groupBox);
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.rect = QRect(QPoint(0, 0), size);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box);
}

namespace {

bool inside(const DialogControl& outer, const DialogControl& inner)
{
    // Compares template coordinates in dialog units, not pixels. A control is never inside itself,
    // and touching edges count as inside.
    return &outer != &inner && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

// Inclusive horizontal overlap, since QRect::right() is left + width - 1.
bool overlapAcross(const QRect& a, const QRect& b) { return a.left() <= b.right() && b.left() <= a.right(); }

// One past the last row, unlike QRect::bottom().
int bottomEnd(const QRect& rect) { return rect.y() + rect.height(); }

class Fitting {
public:
    Fitting(std::span<const PlacedControl> controls, const DialogTemplate& dialog, const DialogUnits& units)
        : controls_(controls), dialog_(dialog), units_(units)
    {
        for (const PlacedControl& control : controls) {
            QRect rect = units.rect(control.entry->x, control.entry->y, control.entry->width, control.entry->height);
            // A drop-down list's template height is that of its open list.
            if (control.entry->kind == ControlKind::DropDownList)
                rect.setHeight(control.widget->sizeHint().height());
            // A one-unit line may round to one pixel, too thin for its etching.
            if (control.entry->kind == ControlKind::EtchedLine)
                rect.setHeight(std::max(rect.height(), 2));
            rects_.push_back(rect);
            // Group contents are measured once at the template size; raising a group's top later
            // does not recompute them.
            contents_.push_back(control.entry->kind == ControlKind::GroupBox ? groupContents(control.widget, rect.size())
                                                                             : QRect());
        }
    }

    QSize run()
    {
        // Widths come first, then ordinary heights, then groups, so that slack() in roomAbove sees
        // the final heights of the other controls.
        const int width = fitWidths();
        for (size_t i = 0; i < controls_.size(); ++i)
            if (shown(i) && controls_[i].entry->kind != ControlKind::GroupBox)
                fitHeight(i);
        for (size_t i = 0; i < controls_.size(); ++i)
            if (shown(i) && controls_[i].entry->kind == ControlKind::GroupBox)
                fitGroup(i);
        for (size_t i = 0; i < controls_.size(); ++i) {
            const DialogControl& entry = *controls_[i].entry;
            QRect rect = rects_[i];
            // Each control moves down by the sum of the insertions at or above its template row.
            rect.translate(0, shiftAt(entry.y));
            if (entry.kind == ControlKind::GroupBox)
                rect.setBottom(rect.bottom() + shiftAt(entry.y + entry.height) - shiftAt(entry.y));
            controls_[i].widget->setGeometry(rect);
        }
        // The template height in pixels plus every insertion up to the bottom row.
        return QSize(width, units_.toPixelsY(dialog_.height) + shiftAt(dialog_.height));
    }

private:
    bool shown(size_t i) const { return !controls_[i].entry->hidden; }

    // A translated text longer than its control widens the control instead
    // of being cut, towards the side its text grows to; what would pass the
    // dialog's margin moves back inside it. Returns the dialog's width.
    int fitWidths()
    {
        const int margin = units_.toPixelsX(dialog_.margin);
        // The last pixel column inside the right margin.
        const int contentRight = units_.toPixelsX(dialog_.width - dialog_.margin) - 1;
        int width = units_.toPixelsX(dialog_.width);
        for (size_t i = 0; i < controls_.size(); ++i) {
            QRect& rect = rects_[i];
            const int missing = neededWidth(controls_[i]) - rect.width();
            if (missing <= 0)
                continue;
            switch (controls_[i].entry->kind) {
            case ControlKind::RightAlignedText:
                // A right-aligned label grows to the left and a button grows on both sides
                // (missing 9 gives 4 left, 5 right). Anything else grows to the right.
                rect.setLeft(rect.left() - missing);
                break;
            case ControlKind::DefaultPushButton:
            case ControlKind::PushButton:
                rect.setLeft(rect.left() - missing / 2);
                rect.setRight(rect.right() + (missing - missing / 2));
                break;
            default:
                rect.setRight(rect.right() + missing);
                break;
            }
            if (rect.right() > contentRight)
                rect.translate(-std::min(rect.right() - contentRight, std::max(0, rect.left() - margin)), 0);
            if (rect.left() < margin)
                rect.translate(margin - rect.left(), 0);
            // Still too wide: the dialog grows with it.
            if (shown(i))
                width = std::max(width, rect.right() + 1 + margin);
        }
        return width;
    }

    // How far the control's bottom may come down without touching what lies
    // below it or leaving the group around it.
    int roomBelow(size_t i) const
    {
        const QRect& rect = rects_[i];
        // Starts at the dialog's bottom. An enclosing group limits it to the row after the group's
        // contents. A horizontally overlapping control that starts at or below this bottom limits
        // it to that control's top.
        int limit = units_.toPixelsY(dialog_.height);
        for (size_t j = 0; j < controls_.size(); ++j) {
            if (j == i || !shown(j))
                continue;
            if (controls_[j].entry->kind == ControlKind::GroupBox && inside(*controls_[j].entry, *controls_[i].entry))
                limit = std::min(limit, rects_[j].top() + contents_[j].bottom() + 1);
            else if (overlapAcross(rects_[j], rect) && rects_[j].top() >= bottomEnd(rect))
                limit = std::min(limit, rects_[j].top());
        }
        return std::max(0, limit - bottomEnd(rect));
    }

    // How far the control's top may go up without touching what lies above
    // it, leaving the group around it or entering the dialog's margin.
    int roomAbove(size_t i) const
    {
        const QRect& rect = rects_[i];
        // A group box never rises into the dialog's margin.
        int limit = std::min(rect.top(), units_.toPixelsY(dialog_.margin));
        for (size_t j = 0; j < controls_.size(); ++j) {
            if (j == i || !shown(j))
                continue;
            if (controls_[j].entry->kind == ControlKind::GroupBox && inside(*controls_[j].entry, *controls_[i].entry))
                limit = std::max(limit, rects_[j].top() + contents_[j].top());
            else if (overlapAcross(rects_[j], rect) && bottomEnd(rects_[j]) <= rect.top())
                limit = std::max(limit, bottomEnd(rects_[j]) - slack(j));
        }
        return std::max(0, rect.top() - limit);
    }

    // The rows a control has beyond what it needs, which it may give up.
    int slack(size_t j) const
    {
        const ControlKind kind = controls_[j].entry->kind;
        if (kind == ControlKind::GroupBox || kind == ControlKind::Picture)
            return 0;
        // A 20-pixel text that needs 14 has 6 to spare.
        return std::max(0, rects_[j].height() - neededHeight(controls_[j]));
    }

    // Controls that ended above `wasTop` and reach below `top` give up their
    // spare rows (roomAbove counted no more). A control that already reached
    // into the group's top row in the template stays as it is.
    void clearAbove(size_t i, int wasTop, int top)
    {
        for (size_t j = 0; j < controls_.size(); ++j) {
            if (j == i || !shown(j) || controls_[j].entry->kind == ControlKind::GroupBox)
                continue;
            if (overlapAcross(rects_[j], rects_[i]) && bottomEnd(rects_[j]) <= wasTop && bottomEnd(rects_[j]) > top)
                rects_[j].setBottom(top - 1);
        }
    }

    void fitHeight(size_t i)
    {
        QRect& rect = rects_[i];
        const int missing = neededHeight(controls_[i]) - rect.height();
        if (missing <= 0)
            return;
        // The control takes its full needed height even without room. The part that free space
        // does not cover becomes an insertion at the row just below it, moving everything from
        // there down.
        const int grown = std::min(missing, roomBelow(i));
        rect.setHeight(rect.height() + missing);
        if (missing > grown)
            insert(controls_[i].entry->y + controls_[i].entry->height, missing - grown);
    }

    void fitGroup(size_t g)
    {
        const DialogControl& group = *controls_[g].entry;
        int firstTop = INT_MAX;
        int firstRow = 0;
        for (size_t i = 0; i < controls_.size(); ++i) {
            // Finds the shown enclosed control with the smallest pixel top and remembers its
            // template row.
            if (!shown(i) || !inside(group, *controls_[i].entry) || rects_[i].top() >= firstTop)
                continue;
            firstTop = rects_[i].top();
            firstRow = controls_[i].entry->y;
        }
        // An empty group has no child for its title to clear.
        if (firstTop == INT_MAX)
            return;
        QRect& rect = rects_[g];
        // The title and frame need contents_.top() above the first child. If 18 is needed and the
        // child sits 10 below the group's top, 8 is missing.
        const int missing = contents_[g].top() - (firstTop - rect.top());
        if (missing <= 0)
            return;
        // With 5 rows of room the group rises 5, and the other 3 become an insertion at the first
        // child's row, pushing the children down.
        const int raised = std::min(missing, roomAbove(g));
        const int wasTop = rect.top();
        rect.setTop(wasTop - raised);
        clearAbove(g, wasTop, rect.top());
        if (missing > raised)
            insert(firstRow, missing - raised);
    }

    // Rows from `row` (dialog units) down move `pixels` further down; two
    // needs at the same row share the room.
    void insert(int row, int pixels)
    {
        int& at = insertions_[row];
        // Two needs at one row take the larger, not the sum: 5 and 7 give 7.
        at = std::max(at, pixels);
    }

    int shiftAt(int row) const
    {
        // With insertions {40: 6, 80: 3}, row 60 shifts 6 and row 100 shifts 9. A row exactly at
        // an insertion moves too.
        int shift = 0;
        for (const auto& [at, pixels] : insertions_)
            if (at <= row)
                shift += pixels;
        return shift;
    }

    std::span<const PlacedControl> controls_;
    const DialogTemplate& dialog_;
    const DialogUnits& units_;
    // Both vectors line up index for index with controls_.
    std::vector<QRect> rects_;
    std::vector<QRect> contents_;
    std::map<int, int> insertions_;
};

} // namespace

QSize fitControls(std::span<const PlacedControl> controls, const DialogTemplate& dialog, const DialogUnits& units)
{
    // The Fitting is a temporary, so its references to the arguments stay valid for the whole run.
    return Fitting(controls, dialog, units).run();
}
