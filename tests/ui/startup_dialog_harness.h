#pragma once
#include "ui/messages.h"
#include "tests/support/message_recorder.h"
#include "app/startup_dialog_wiring.h"
#include "ui/startup_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

// The test's application, made once per fixture and gone before the process
// exits (a QApplication left to static destruction crashes Qt's input devices).
inline std::unique_ptr<QApplication> makeApplication()
{
    if (QApplication::instance())
        return nullptr;
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

class FakeMsaa final : public MsaaCapabilities {
public:
    explicit FakeMsaa(std::vector<int> samples) : samples_(std::move(samples)) {}
    int getNumMsaaSamples() const override { return int(samples_.size()); }
    int getMsaaSample(int index) const override
    {
        return index >= 0 && index < int(samples_.size()) ? samples_[size_t(index)] : 0;
    }

private:
    std::vector<int> samples_;
};

// The dialog with everything around it replaced by recorders and fakes.
class StartupDialogTest : public ::testing::Test {
protected:
    StartupDialogTest()
    {
        settings.setDefaults(2);
        settings.parseCommandLine("");
        settings.applyCommandLine();
        ensureLanguageTable(languages);
    }

    StartupDialogServices services()
    {
        StartupDialogServices s(settings, languages);
        s.msaaCaps = caps;
        // The program's own run-start checks, over a fake desktop and timer check.
        TimerCheck check;
        if (timerResult)
            check = [this] {
                ++timerChecks;
                goTextDuringCheck = dialog->button(IdGo)->text();
                return *timerResult;
            };
        connectRunStartChecks(s, [this] { return desktop; }, check, stats);
        s.restartTimer = [this] { ++timerRestarts; };
        s.openAddress = [this](const char* address) {
            opened.emplace_back(address ? address : "");
            return 1;
        };
        s.addresses = {"https://home.example/", "https://second.example/tuftrun"};
        return s;
    }

    StartupDialog& open()
    {
        dialog = std::make_unique<StartupDialog>(services());
        dialog->show();
        return *dialog;
    }

    QAbstractButton* button(int id)
    {
        QAbstractButton* found = dialog->button(id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    bool checked(int id) { return button(id)->isChecked(); }
    bool enabled(int id) { return dialog->control(id)->isEnabled(); }
    QString text(int id) { return dialog->field(id)->text(); }

    // A mouse click where a user would click: on the box of a check box or
    // radio button, in the middle of a push button.
    void click(int id)
    {
        QAbstractButton* target = button(id);
        QPoint at = target->rect().center();
        QStyleOptionButton option;
        option.initFrom(target);
        option.text = target->text();
        if (qobject_cast<QCheckBox*>(target))
            at = target->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, target).center();
        else if (qobject_cast<QRadioButton*>(target))
            at = target->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, target).center();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    void type(int id, const QString& value)
    {
        QLineEdit* field = dialog->field(id);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, value);
    }

    bool ended() const { return !dialog->isVisible(); }

    // First, so that it goes last.
    std::unique_ptr<QApplication> app = makeApplication();
    RunSettings settings;
    RunStats stats;
    LanguageState languages;
    // Every message box the dialog shows, in order.
    testsupport::MessageRecorder recorder;
    const std::vector<testsupport::MessageRecorder::Box>& messages = recorder.boxes();
    std::optional<platform::DisplayMode> desktop = platform::DisplayMode{2560, 1600};
    std::vector<std::string> opened;
    int timerRestarts = 0;
    int timerChecks = 0;
    std::optional<int> timerResult; // none: no timer check in this build
    QString goTextDuringCheck;
    const MsaaCapabilities* caps = nullptr;
    std::unique_ptr<StartupDialog> dialog;
};

} // namespace uitest
