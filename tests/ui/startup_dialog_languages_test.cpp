/*
 * Drives the startup dialog's language list and checks what each language does to the window.
 * Every translated control gets its text, and other controls keep theirs. Other choices survive
 * the switch. In every language, each control is wide and high enough for its text and stays
 * inside the dialog, inside its group and clear of new neighbours. Each fixture test calls open()
 * first, then sets the list index and reads the widgets back. The last test reads the static
 * dialog font alone, with no dialog built.
 */
#include "tests/ui/startup_dialog_harness.h"
#include "ui/language_texts.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

namespace uitest {
namespace {

// Reads the text a control shows: a button's text, a group box's title or a label's text, tried in
// that order. Anything else gives a marker string, so a wrong control shows up in the failure
// output.
QString controlText(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return QStringLiteral("<no text>");
}

TEST_F(StartupDialogTest, ChoosingALanguageRelabelsTheDialog)
{
    open();
    // Texts of controls that switching must not touch, recorded once before any switch and
    // compared after each one.
    std::map<int, QString> untouched;
    for (int id : {IdSize640x480, IdSize2560x2048, IdBuildLine, IdVisitSecondSite, IdCheckTimerSanity})
        untouched[id] = controlText(dialog->control(id));

    // Backwards, so that every step is a change, and English last.
    for (int index = languageCount - 1; index >= 0; --index) {
        SCOPED_TRACE(languageListEntry(index));
        dialog->list(IdLanguageList)->setCurrentIndex(index);
        EXPECT_EQ(languages.languageIndex, index);
        // The active table must hold 24 entries after each switch, one count shared by all
        // languages.
        ASSERT_EQ(languages.activeLanguageTable.size(), 24u);

        // A fresh state loaded on its own gives the expected texts, so the dialog is not compared
        // against its own tables.
        LanguageState expected;
        expected.languageIndex = index;
        loadLanguageTable(expected);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tuftrun ") + expected.languageTitle);
        for (const auto& entry : expected.activeLanguageTable)
            EXPECT_EQ(controlText(dialog->control(entry->control)), entry->text) << entry->control;
        for (const auto& [id, text] : untouched)
            EXPECT_EQ(controlText(dialog->control(id)), text) << id;
        // The list itself is not translated: entry 0 reads English whatever language is chosen.
        EXPECT_EQ(dialog->list(IdLanguageList)->itemText(0), QStringLiteral("English"));
    }
}

TEST_F(StartupDialogTest, LanguageChoiceKeepsTheOtherChoices)
{
    open();
    click(IdStabilityTest);
    click(IdXtremeBurning);
    // Index 5 switches the language while the stability run and extreme burning are ticked; the Go
    // run must still write run mode 2 and extreme burning 1.
    dialog->list(IdLanguageList)->setCurrentIndex(5);
    EXPECT_TRUE(checked(IdStabilityTest));
    EXPECT_TRUE(checked(IdXtremeBurning));
    click(IdGo);
    ASSERT_TRUE(ended());
    EXPECT_EQ(settings.run_mode, 2);
    EXPECT_EQ(settings.xtreme_burning, 1);
}

TEST_F(StartupDialogTest, EnglishDialogHasItsTemplateSize)
{
    open();
    // Dialog units convert template coordinates to pixels; with zero units, every expected size
    // below would also be zero.
    const DialogUnits& units = dialog->baseUnits();
    ASSERT_GT(units.x, 0);
    ASSERT_GT(units.y, 0);
    EXPECT_EQ(dialog->width(), units.toPixelsX(281));
    EXPECT_EQ(dialog->height(), units.toPixelsY(359));
    // The Go button spans template x 189 to 274 and y 340 to 352. Width and height are taken as
    // differences of converted edges (85 and 12 units), so the expected rectangle has the same
    // rounded corners as the converted template.
    EXPECT_EQ(dialog->control(IdGo)->geometry(), QRect(units.toPixelsX(189), units.toPixelsY(340),
                                                       units.toPixelsX(274) - units.toPixelsX(189),
                                                       units.toPixelsY(352) - units.toPixelsY(340)));
}

// Every text shows whole: no control narrower than its text, nothing outside
// the dialog, and no widened control lying over a neighbour it did not already
// touch in the template.
TEST_F(StartupDialogTest, EveryTextFitsItsControlInEveryLanguage)
{
    open();
    for (int index = 0; index < languageCount; ++index) {
        SCOPED_TRACE(languageListEntry(index));
        dialog->list(IdLanguageList)->setCurrentIndex(index);
        const QRect area = dialog->rect();
        const auto& controls = dialog->controls();
        for (const auto& control : controls) {
            if (control.widget->isHidden())
                continue;
            const int id = control.entry->id;
            // neededWidth is the dialog's own measure of the space the current text takes; a
            // control narrower than that would cut its text.
            EXPECT_LE(dialog->neededWidth(control), control.widget->width()) << id;
            EXPECT_TRUE(area.contains(control.widget->geometry())) << id;
        }
        for (size_t a = 0; a < controls.size(); ++a) {
            for (size_t b = a + 1; b < controls.size(); ++b) {
                const auto& first = controls[a];
                const auto& second = controls[b];
                // Group boxes are left out of the overlap check because they enclose their
                // members.
                if (first.widget->isHidden() || second.widget->isHidden() ||
                    first.entry->kind == ControlKind::GroupBox || second.entry->kind == ControlKind::GroupBox)
                    continue;
                // Pairs that already touched in the template may keep touching; only new overlaps
                // caused by widening fail.
                if (dialog->templateRect(*first.entry).intersects(dialog->templateRect(*second.entry)))
                    continue;
                EXPECT_FALSE(first.widget->geometry().intersects(second.widget->geometry()))
                    << first.entry->id << " and " << second.entry->id;
            }
        }
    }
}

// Nothing is cut or crossed top to bottom either: every control is as high as
// its text line, its indicator as the style draws it and its frame need, and
// every control inside a group box lies below the group's title, inside its
// frame.
TEST_F(StartupDialogTest, EveryControlHasTheHeightItsStyleNeedsInEveryLanguage)
{
    open();
    for (int index = 0; index < languageCount; ++index) {
        SCOPED_TRACE(languageListEntry(index));
        dialog->list(IdLanguageList)->setCurrentIndex(index);
        const auto& controls = dialog->controls();
        for (const auto& control : controls) {
            if (control.widget->isHidden())
                continue;
            EXPECT_LE(dialog->neededHeight(control), control.widget->height()) << control.entry->id;
            EXPECT_TRUE(dialog->rect().contains(control.widget->geometry())) << control.entry->id;
        }
        for (const auto& group : controls) {
            if (group.entry->kind != ControlKind::GroupBox)
                continue;
            // The group's inner area, below its title and inside its frame, moved from the group's
            // own coordinates to the dialog's by adding the group's top-left corner.
            const QRect contents =
                groupContents(group.widget, group.widget->size()).translated(group.widget->geometry().topLeft());
            for (const auto& member : controls) {
                const DialogControl& entry = *member.entry;
                // A member is any other visible control whose template rectangle lies inside the
                // group's template rectangle.
                if (&member == &group || member.widget->isHidden() ||
                    !dialog->templateRect(*group.entry).contains(dialog->templateRect(entry)))
                    continue;
                const QRect place = member.widget->geometry();
                EXPECT_GE(place.top(), contents.top()) << entry.id << " reaches the title of " << group.entry->id;
                EXPECT_LE(place.bottom(), contents.bottom()) << entry.id << " crosses the frame of " << group.entry->id;
            }
        }
    }
}

TEST_F(StartupDialogTest, TheRunModeIndicatorsAreNotClipped)
{
    // The template gives the two Run Mode buttons 8 dialog units, less than
    // the style's radio indicator at this font.
    open();
    for (const auto& control : dialog->controls()) {
        const int id = control.entry->id;
        if (id != IdBenchmarking && id != IdStabilityTest)
            continue;
        QWidget* radio = control.widget;
        const int indicator = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, radio);
        // Guards the premise: if the style's indicator ever fits in the template height, this test
        // no longer covers the stretched case, so it fails rather than passing unnoticed.
        ASSERT_GT(indicator, dialog->templateRect(*control.entry).height()) << "the case this test is for";
        EXPECT_GE(radio->height(), indicator) << id;
        EXPECT_LE(dialog->neededHeight(control), radio->height()) << id;
    }
}

TEST_F(StartupDialogTest, TheDialogFontDrawsEveryLetterOfEveryLanguage)
{
    // dialogFont is static, so the glyph check needs no dialog and uses the dialog's font alone.
    const QFontMetrics metrics(StartupDialog::dialogFont());
    // The check tells a missing glyph: the Latin face alone has no Chinese.
    QFont latinOnly(QStringLiteral("DejaVu Sans"));
    // With font merging off, a missing glyph is not filled from another face, so inFontUcs4
    // reports only what this face holds; the assertion proves the check can fail at all.
    latinOnly.setStyleStrategy(QFont::NoFontMerging);
    ASSERT_FALSE(QFontMetrics(latinOnly).inFontUcs4(U'运'));

    for (int index = 0; index < languageCount; ++index) {
        LanguageState state;
        state.languageIndex = index;
        loadLanguageTable(state);
        // Each language is loaded into its own state, so every language's title and entry texts
        // are checked, not only the active one.
        QStringList texts{state.languageTitle};
        for (const auto& entry : state.activeLanguageTable)
            texts << entry->text;
        for (const QString& text : texts)
            for (char32_t letter : text.toUcs4())
                EXPECT_TRUE(metrics.inFontUcs4(letter))
                    << languageListEntry(index) << ": U+" << std::hex << unsigned(letter) << " in "
                    << text.toStdString();
    }
}

} // namespace
} // namespace uitest
