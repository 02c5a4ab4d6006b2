/*
 * Checks how a template dialog makes room for a group box title when the group's first row sits
 * just under the group's top. The row moves below the title, each control lower down moves by the
 * same number of pixels, the group stays put, and the dialog grows by that amount.
 */
#include "tests/ui/startup_dialog_harness.h"
#include "ui/template_dialog.h"

namespace uitest {
namespace {

// A group whose first row lies right under its top, with nothing above to
// make room for its title, and a row below the group.
constexpr DialogControl crampedControls[] = {
    {10, ControlKind::GroupBox, "Group", 4, 4, 92, 30},
    {11, ControlKind::RadioButton, "One", 8, 6, 40, 8},
    {12, ControlKind::CheckBox, "Below", 4, 40, 40, 8},
};
// The dialog is 100 by 60 in dialog units, and the row's top at 6 is only two units under the
// group's top at 4.
constexpr DialogTemplate cramped{100, 60, "Cramped", 8, 4, crampedControls};

class CrampedDialog final : public TemplateDialog {
public:
    CrampedDialog() : TemplateDialog(cramped, nullptr) {}
};

TEST(ControlFitting, ATitleWithNoRoomAboveMovesTheRowsBelowDown)
{
    auto app = makeApplication();
    CrampedDialog dialog;
    const DialogUnits& units = dialog.baseUnits();
    QWidget* group = dialog.control(10);
    QWidget* row = dialog.control(11);
    QWidget* below = dialog.control(12);

    const QRect contents = groupContents(group, group->size()).translated(group->pos());
    EXPECT_GE(row->y(), contents.top()) << "the first row clears the title";
    EXPECT_LE(row->geometry().bottom(), contents.bottom());
    EXPECT_GE(row->height(), row->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, row));

    // moved is the row's pixel shift from its template place; the control below and the dialog
    // height must shift by exactly this.
    const int moved = row->y() - dialog.templateRect(crampedControls[1]).y();
    ASSERT_GT(moved, 0);
    EXPECT_EQ(group->y(), dialog.templateRect(crampedControls[0]).y()) << "the group itself stays";
    EXPECT_EQ(below->y() - dialog.templateRect(crampedControls[2]).y(), moved) << "what lies below moves as much";
    EXPECT_EQ(dialog.height(), units.toPixelsY(60) + moved) << "and the dialog grows by it";
    EXPECT_FALSE(group->geometry().intersects(below->geometry()));
}

} // namespace
} // namespace uitest
