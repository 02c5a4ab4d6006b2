/*
 * Checks the About box, the startup dialog and the wait notice as real widgets: their texts, that
 * each control is drawn whole inside its dialog, the single banner picture, the result each way of
 * closing About gives, and the web buttons and addresses. The fixture makes one QApplication for
 * the whole suite. execThen queues an action with a zero-delay timer so that it runs inside a
 * dialog's own exec loop, which lets the tests click and close modal dialogs without blocking.
 */
#include "records/build_stamp.h"
#include "records/web_addresses.h"
#include "ui/about_dialog.h"
#include "ui/banner.h"
#include "ui/startup_dialog.h"
#include "ui/wait_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Widgets on the offscreen platform (set for every test by ctest).
class Dialogs : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps a reference to argc and uses argv for its whole life, so both are
        // static instead of locals that would vanish when this function returns.
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        // Only one QApplication may exist in a process, and another suite in the same binary may
        // already have made it.
        if (!QApplication::instance())
            app = new QApplication(argc, argv); // lives until the process ends
    }
    static inline QApplication* app = nullptr;
};

QString labelText(QWidget* widget)
{
    auto* label = qobject_cast<QLabel*>(widget);
    // qobject_cast gives null for a widget that is not a QLabel, so such a control compares as an
    // empty text instead of crashing.
    return label ? label->text() : QString();
}

// Runs `action` once the dialog's own event loop is running.
int execThen(QDialog& dialog, std::function<void()> action)
{
    // The timer fires only once exec's loop handles events; called directly, the action would run
    // before exec starts, and a close made then would leave exec waiting.
    QTimer::singleShot(0, &dialog, std::move(action));
    return dialog.exec();
}

} // namespace

TEST_F(Dialogs, AboutShowsTheVersionAndBuildLinesAndTheBanner)
{
    // The second argument receives each address a web button opens; nothing here clicks one, so
    // this stub only fills the slot.
    AboutDialog about(nullptr, [](const char*) { return 0; });
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(labelText(about.control(AboutDialog::ControlVersion)), "Tuftrun - v1.6.0");
    EXPECT_EQ(labelText(about.control(AboutDialog::ControlBuild)),
              QString("Build: [%1 @ %2]").arg(buildDate, buildTime));
    auto* home = qobject_cast<QPushButton*>(about.control(AboutDialog::ControlHomePage));
    auto* second = qobject_cast<QPushButton*>(about.control(AboutDialog::ControlSecondSite));
    auto* ok = qobject_cast<QPushButton*>(about.control(AboutDialog::ControlOk));
    ASSERT_TRUE(home && second && ok);
    EXPECT_EQ(home->text(), "Visit Tuftrun @ Orvane");
    EXPECT_EQ(second->text(), "Visit Tuftrun @ Brixel");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    // OK is left out; the other four must be at least as wide as their size hint and must end
    // inside the dialog.
    for (int id : {AboutDialog::ControlVersion, AboutDialog::ControlBuild, AboutDialog::ControlHomePage,
                   AboutDialog::ControlSecondSite}) {
        QWidget* control = about.control(id);
        EXPECT_GE(control->width(), control->sizeHint().width()) << id << " is drawn whole";
        EXPECT_LE(control->geometry().right(), about.width()) << id;
    }

    // The banner is shown, not an empty label.
    bool bannerShown = false;
    for (QLabel* label : about.findChildren<QLabel*>())
        bannerShown = bannerShown || !label->pixmap().isNull();
    EXPECT_TRUE(bannerShown);
}

// The About box and the startup dialog show one picture: the program's own
// banner, each at the size its template gives it.
TEST_F(Dialogs, AboutAndTheStartupDialogShowTheSameBanner)
{
    AboutDialog about(nullptr, [](const char*) { return 0; });
    RunSettings settings;
    LanguageState languages;
    // The startup dialog is built from services over these settings and this language state, so
    // the table is loaded first.
    ensureLanguageTable(languages);
    StartupDialog startup(StartupDialogServices(settings, languages));
    for (TemplateDialog* dialog : std::initializer_list<TemplateDialog*>{&about, &startup}) {
        int pictures = 0;
        for (const PlacedControl& control : dialog->controls()) {
            if (control.entry->kind != ControlKind::Picture)
                continue;
            ++pictures;
            const QPixmap shown = qobject_cast<QLabel*>(control.widget)->pixmap();
            ASSERT_FALSE(shown.isNull());
            // The picture keeps the pixel size of its template rectangle, and its pixels must
            // equal a fresh paintBanner at that size, so both dialogs show one drawing.
            EXPECT_EQ(shown.size(), dialog->templateRect(*control.entry).size());
            EXPECT_EQ(shown.toImage(), paintBanner(shown.size()).toImage());
        }
        EXPECT_EQ(pictures, 1) << dialog->windowTitle().toStdString();
    }
}

TEST_F(Dialogs, AboutAndWaitDrawEveryControlWholeInsideTheDialog)
{
    AboutDialog about(nullptr, [](const char*) { return 0; });
    WaitDialog notice;
    for (TemplateDialog* dialog : std::initializer_list<TemplateDialog*>{&about, &notice}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        for (const PlacedControl& control : dialog->controls()) {
            // neededWidth and neededHeight come from the dialog itself, so each placed control is
            // checked against the dialog's own measure, and then for containment in its rect.
            EXPECT_LE(dialog->neededWidth(control), control.widget->width()) << control.entry->id;
            EXPECT_LE(dialog->neededHeight(control), control.widget->height()) << control.entry->id;
            EXPECT_TRUE(dialog->rect().contains(control.widget->geometry())) << control.entry->id;
        }
    }
}

TEST_F(Dialogs, EveryWayOutOfAboutEndsWithTwo)
{
    struct Way {
        const char* name;
        std::function<void(AboutDialog&)> close;
    } ways[] = {
        {"OK", [](AboutDialog& d) { QTest::mouseClick(d.control(AboutDialog::ControlOk), Qt::LeftButton); }},
        {"Escape", [](AboutDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"Enter (OK is the default)", [](AboutDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"close box", [](AboutDialog& d) { d.close(); }},
    };
    for (auto& way : ways) {
        AboutDialog about(nullptr, [](const char*) { return 0; });
        // The lambda captures way and about by reference; it runs from the timer while exec is
        // still on the stack, so both are alive.
        EXPECT_EQ(execThen(about, [&] { way.close(about); }), AboutDialog::closedResult) << way.name;
    }
}

TEST_F(Dialogs, TheWebButtonsOpenTheirPagesAndKeepAboutOpen)
{
    std::vector<std::string> opened;
    bool stillOpen = false;
    // Records each address in click order and returns 1 to the dialog.
    AboutDialog about(nullptr, [&](const char* address) {
        opened.push_back(address);
        return 1;
    });
    const int result = execThen(about, [&] {
        QTest::mouseClick(about.control(AboutDialog::ControlHomePage), Qt::LeftButton);
        QTest::mouseClick(about.control(AboutDialog::ControlSecondSite), Qt::LeftButton);
        // Read after both clicks but before close, inside the loop, so it shows that the clicks
        // themselves left the dialog shown.
        stillOpen = about.isVisible();
        about.close();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(opened, (std::vector<std::string>{web::homePage, web::secondSitePage}));
    for (const std::string& address : opened)
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
}

TEST_F(Dialogs, EveryWebAddressIsUnderTheReservedDomain)
{
    for (const char* address : {web::homePage, web::secondSitePage, web::driverSlowdownArticle,
                                web::driverSlowdownFollowUp}) {
        const QUrl url(QString::fromLatin1(address));
        EXPECT_TRUE(url.isValid()) << address;
        // Either the reserved host itself or a subdomain of it; the leading dot keeps a host that
        // merely ends in the same letters from passing.
        EXPECT_TRUE(url.host() == "tuftrun.example" || url.host().endsWith(".tuftrun.example")) << address;
    }
}

TEST_F(Dialogs, TheWaitNoticeShowsTheVersionAsItsTitleAndTakesNoInput)
{
    WaitDialog notice;
    EXPECT_EQ(notice.windowTitle(), "Tuftrun - v1.6.0");
    EXPECT_EQ(notice.parent(), nullptr);
    EXPECT_FALSE(notice.isModal());
    auto* text = notice.findChild<QLabel*>(QString("control%1").arg(WaitDialog::ControlText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Please wait for 5 sec...");
    EXPECT_GE(text->width(), text->sizeHint().width()) << "the text is drawn whole";

    // showNow must leave the notice visible and without a close button in its title bar.
    notice.showNow();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(notice.windowFlags() & Qt::WindowCloseButtonHint);
    // Neither the close box nor Escape takes it away; its owner does.
    notice.close();
    // close() and Escape both reach the shown notice, and it must still be visible after each.
    QTest::keyClick(&notice, Qt::Key_Escape);
    EXPECT_TRUE(notice.isVisible());
}
