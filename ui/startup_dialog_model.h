#pragma once
#include "ui/startup_dialog_services.h"
#include "ui/startup_dialog_template.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// How the dialog ended: "Go!" (1), "Quit" or Escape (2), the close box (0).
enum StartupDialogResult : int { StartupClosed = 0, StartupGo = 1, StartupQuit = 2 };

// What a click asks of the dialog window.
enum class StartupAction { Stay, Quit, Go };

// The startup dialog without its widgets: which controls are checked and
// enabled, the fields' texts, the two lists' entries and selections, and the
// rules that change them; "Go!" writes the choice into RunSettings. A view
// shows this state and hands it the user's clicks, typing and selections.
class StartupDialogModel {
public:
    // The services must outlive the model.
    explicit StartupDialogModel(StartupDialogServices& services);

    // The starting values, which do not come from the command line.
    void initialise();

    bool isChecked(int id) const;
    bool isEnabled(int id) const;
    QString fieldText(int id) const;
    void setFieldText(int id, const QString& text);

    const QStringList& msaaEntries() const { return msaaEntries_; }
    int msaaSelection() const { return msaaSelection_; }
    void selectMsaa(int index) { msaaSelection_ = index; }

    QStringList languageEntries() const;
    int languageSelection() const { return languageSelection_; }
    // A new selection in the language list: the table of that language is
    // loaded; its texts and the title are then the ones to show.
    void selectLanguage(int index);
    const LanguageState& languages() const { return services_.languages; }
    QString title() const;
    // "Build: 1.6.0 [date @ time]" with the program's build stamp.
    static QString buildLine();

    // A click as the user makes it: a check box toggles, a radio button
    // becomes the checked one of its group, then the control's reaction runs.
    // A disabled control ignores it. `aboutToWait` is called when "Go!"
    // starts a check that blocks for several seconds.
    StartupAction click(int id, const std::function<void()>& aboutToWait = {});

private:
    struct State {
        bool checked = false;
        bool enabled = true;
    };

    void setEnabled(std::initializer_list<int> ids, bool enabled);
    void setChecked(int id, bool checked);
    void enableStandardSizes(bool enabled);
    void press(int id);
    void updateContestModeBox();
    void onStabilityTest();
    void onBenchmarking();
    void checkTimerSanity();
    void openAddress(const std::string& address);
    StartupAction go(const std::function<void()>& aboutToWait);

    StartupDialogServices& services_;
    std::map<int, State> states_;
    std::map<int, QString> fields_;
    QStringList msaaEntries_;
    int msaaSelection_ = -1;
    int languageSelection_ = -1;
};

// A number field read as C's atoi reads it: leading blanks, an optional sign,
// then digits; anything else ends it, no digits give 0. At most 127
// characters are read; out-of-range values stop at the int limits.
int fieldNumber(const QString& text);
