/*
 * Keeps the startup dialog's state apart from its widgets: per-control checked and enabled flags
 * and field texts live in two maps keyed by control number, and every rule reads and writes only
 * those maps and the shared RunSettings and LanguageState. A view calls initialise once, then
 * passes each click to click, which changes the control's state through press and then runs that
 * control's reaction. Reactions end in updateContestModeBox, so the contest box follows
 * fullscreen, benchmarking and time-based. go copies most choices into RunSettings, while some
 * reactions write contest_mode and time_based as they happen; services left empty are skipped, not
 * called.
 */
#include "ui/startup_dialog_model.h"

#include "records/build_stamp.h"
#include "records/version.h"
#include "ui/messages.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// fieldNumber looks at no more than the first 127 characters of a field; digits beyond that are
// ignored.
constexpr int fieldReadLimit = 127;
// The title is cut to this many characters after the language title is appended.
constexpr int titleLimit = 254;

// Radio buttons that exclude each other: checking one unchecks the others.
const std::initializer_list<int> radioGroups[] = {
    {IdBenchmarking, IdStabilityTest},
    {IdTimeBased, IdFrameBased},
    {IdSize640x480, IdSize1024x768, IdSize1280x1024, IdSize1440x900, IdSize1600x1200, IdSize1680x1050,
     IdSize1920x1200, IdSize2560x1600, IdSize2560x2048},
};

// Returns the first group holding id, or null for controls in no group, which press then treats as
// a check box or ignores.
const std::initializer_list<int>* radioGroupOf(int id)
{
    for (const auto& group : radioGroups)
        if (std::find(group.begin(), group.end(), id) != group.end())
            return &group;
    return nullptr;
}

// Looks the control up in the startup template and answers by its kind; an id absent from the
// template counts as no check box, so pressing it toggles nothing.
bool isCheckBox(int id)
{
    for (const DialogControl& entry : startupDialogTemplate().controls)
        if (entry.id == id)
            return entry.kind == ControlKind::CheckBox;
    return false;
}

} // namespace

int fieldNumber(const QString& field)
{
    // Trace: "  -42x" skips two blanks, takes the minus, reads 42, stops at x and returns -42;
    // "abc" or an empty field returns 0.
    const QString text = field.left(fieldReadLimit);
    int i = 0;
    const int n = int(text.size());
    // The six characters C's isspace treats as blanks in the default locale; any other space
    // character ends the scan and the result is 0.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; };
    while (i < n && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // 64-bit, so value * 10 plus a digit cannot overflow while the value stays capped.
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capping at INT_MAX + 1 lets the negative side reach INT_MIN exactly: "-99999999999" caps
        // at 2147483648 and returns INT_MIN, while "99999999999" returns INT_MAX.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        return int(-value < INT_MIN ? INT_MIN : -value);
    return int(value > INT_MAX ? INT_MAX : value);
}

StartupDialogModel::StartupDialogModel(StartupDialogServices& services) : services_(services) {}

// A control never set is unchecked, matching State's default.
bool StartupDialogModel::isChecked(int id) const
{
    auto found = states_.find(id);
    return found != states_.end() && found->second.checked;
}

// A control never set counts as enabled, so click accepts it until something disables it.
bool StartupDialogModel::isEnabled(int id) const
{
    auto found = states_.find(id);
    return found == states_.end() || found->second.enabled;
}

// An unset field reads as empty, which fieldNumber turns into 0.
QString StartupDialogModel::fieldText(int id) const
{
    auto found = fields_.find(id);
    return found == fields_.end() ? QString() : found->second;
}

void StartupDialogModel::setFieldText(int id, const QString& text) { fields_[id] = text; }

// Creates a State for ids not seen before; their checked flag starts false.
void StartupDialogModel::setEnabled(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        states_[id].enabled = enabled;
}

void StartupDialogModel::setChecked(int id, bool checked) { states_[id].checked = checked; }

// Switches the group box and all nine size buttons together, taking the button ids from the
// standardSizes table.
void StartupDialogModel::enableStandardSizes(bool enabled)
{
    setEnabled({IdStandardSizesGroup}, enabled);
    for (const StandardSize& size : standardSizes())
        setEnabled({size.id}, enabled);
}

QStringList StartupDialogModel::languageEntries() const
{
    QStringList entries;
    // One entry per language index, so a list position is the index selectLanguage receives.
    for (int i = 0; i < languageCount; ++i)
        entries << QString::fromUtf8(languageListEntry(i));
    return entries;
}

QString StartupDialogModel::title() const
{
    // Uses the language title of the currently loaded table, so after selectLanguage it shows the
    // new language.
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(productName), services_.languages.languageTitle).left(titleLimit);
}

QString StartupDialogModel::buildLine()
{
    return QString::asprintf("Build: %d.%d.%d [%s @ %s]", versionMajor, versionMinor, versionPatch, buildDate,
                             buildTime);
}

void StartupDialogModel::initialise()
{
    RunSettings& settings = services_.settings;
    // Enables every window and limit control first so the disables below start from a known state,
    // even if initialise runs again.
    setEnabled({IdWindowParamsGroup, IdFullscreen, IdCustomSizeGroup, IdCustomSizeEnabled, IdWidthLabel,
                IdWidthField, IdHeightLabel, IdHeightField, IdLimitsGroup, IdTimeBased, IdFrameBased, IdMaxTimeField,
                IdMaxTimeLabel, IdMaxFramesField, IdMaxFramesLabel},
               true);
    enableStandardSizes(true);

    setChecked(IdBenchmarking, true);
    setChecked(IdStabilityTest, false);
    setChecked(IdFullscreen, true);
    // The checked size agrees with the custom fields' defaults set below, 1280 by 1024.
    setChecked(IdSize1280x1024, true);
    setChecked(IdCustomSizeEnabled, false);

    // Custom size starts unchecked, so its group and fields are greyed while the standard sizes
    // stay usable.
    setEnabled({IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField}, false);
    setFieldText(IdWidthField, QStringLiteral("1280"));
    setFieldText(IdHeightField, QStringLiteral("1024"));

    setChecked(IdTimeBased, true);
    // Time-based is the checked limit, so only the max-time pair stays enabled; the frame count
    // still gets a default for when frame-based is chosen.
    setEnabled({IdMaxFramesField, IdMaxFramesLabel}, false);
    setFieldText(IdMaxTimeField, QString::asprintf("%d", 60000));
    setFieldText(IdMaxFramesField, QString::asprintf("%d", 10000));

    // These boxes start unchecked and greyed because benchmarking is the checked run mode, and
    // onBenchmarking keeps them so.
    for (int id : {IdXtremeBurning, IdLogTemperature, IdPostProcessing}) {
        setChecked(id, false);
        setEnabled({id}, false);
    }

    // Entry 0 is always NONE and entry i + 1 shows sample i, the offset go undoes; with samples 2,
    // 4 and 8 the list reads NONE, 2X, 4X, 8X. Without capabilities only NONE is offered.
    msaaEntries_ = {QStringLiteral("NONE")};
    if (const MsaaCapabilities* caps = services_.msaaCaps)
        for (int i = 0; i < caps->getNumMsaaSamples(); ++i)
            msaaEntries_ << QString::asprintf("%dX", caps->getMsaaSample(i));
    msaaSelection_ = 0;
    // Keeps the setting in step with selection 0.
    settings.msaa = 0;

    languageSelection_ = 0;

    setChecked(IdContestMode, false);
    settings.contest_mode = int(ContestMode::Off);
}

void StartupDialogModel::selectLanguage(int index)
{
    LanguageState& languages = services_.languages;
    // The selection is stored even when out of range, but only a valid index changes
    // languageIndex; the table is reloaded either way, for whichever index LanguageState holds.
    languageSelection_ = index;
    if (index >= 0 && index < languageCount)
        languages.languageIndex = index;
    loadLanguageTable(languages);
}

void StartupDialogModel::updateContestModeBox()
{
    // Contest mode is offered only for a fullscreen, time-based benchmark; otherwise it is
    // unchecked, greyed and switched off in the settings too, so go cannot pass it on.
    if (isChecked(IdFullscreen) && isChecked(IdBenchmarking) && isChecked(IdTimeBased)) {
        setEnabled({IdContestMode}, true);
        return;
    }
    services_.settings.contest_mode = int(ContestMode::Off);
    setChecked(IdContestMode, false);
    setEnabled({IdContestMode}, false);
}

void StartupDialogModel::press(int id)
{
    // A pressed radio button becomes checked and the rest of its group unchecked, even if it was
    // already checked. Push buttons and other kinds change no state here.
    if (const auto* group = radioGroupOf(id)) {
        for (int other : *group)
            setChecked(other, other == id);
    } else if (isCheckBox(id)) {
        setChecked(id, !isChecked(id));
    }
}

StartupAction StartupDialogModel::click(int id, const std::function<void()>& aboutToWait)
{
    // A greyed control does nothing and keeps the dialog open, Go and Quit included.
    if (!isEnabled(id))
        return StartupAction::Stay;
    // The press comes before the reactions so each case below reads the control's new state.
    press(id);
    RunSettings& settings = services_.settings;
    switch (id) {
    case IdFullscreen:
        updateContestModeBox();
        break;
    // Custom size and the standard sizes exclude each other: checking Enabled frees the width and
    // height fields and greys the nine size buttons, unchecking does the reverse.
    case IdCustomSizeEnabled: {
        const bool custom = isChecked(IdCustomSizeEnabled);
        setEnabled({IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField}, custom);
        enableStandardSizes(!custom);
        break;
    }
    // Also writes time_based at once, which onBenchmarking reads later to decide which limit field
    // to free.
    case IdTimeBased:
        if (isChecked(IdTimeBased)) {
            settings.time_based = 1;
            setEnabled({IdMaxTimeField, IdMaxTimeLabel}, true);
            setChecked(IdFrameBased, false);
            setEnabled({IdMaxFramesField, IdMaxFramesLabel}, false);
            updateContestModeBox();
        }
        break;
    case IdFrameBased:
        if (isChecked(IdFrameBased)) {
            settings.time_based = 0;
            setChecked(IdTimeBased, false);
            setEnabled({IdMaxTimeField, IdMaxTimeLabel}, false);
            setEnabled({IdMaxFramesField, IdMaxFramesLabel}, true);
            updateContestModeBox();
        }
        break;
    case IdStabilityTest:
        onStabilityTest();
        break;
    case IdBenchmarking:
        onBenchmarking();
        break;
    case IdVisitHomepage:
        openAddress(services_.addresses.homePage);
        break;
    case IdVisitScores:
        // The score page address comes from the score server named in the settings, not from the
        // configured addresses.
        openAddress(scoresPageAddress(services_.settings.score_server));
        break;
    case IdVisitSecondSite:
        openAddress(services_.addresses.secondSitePage);
        break;
    case IdCheckTimerSanity:
        checkTimerSanity();
        break;
    // Only Quit and Go end the dialog; every other control keeps it open.
    case IdQuit:
        return StartupAction::Quit;
    // go may still return Stay when the chosen run is refused.
    case IdGo:
        return go(aboutToWait);
    default:
        break;
    }
    return StartupAction::Stay;
}

void StartupDialogModel::onStabilityTest()
{
    // Stability testing frees the burn, temperature and post-processing boxes and greys the limits
    // group. Contest mode is re-evaluated in between, and since press already unchecked
    // benchmarking it ends up off.
    const bool stability = isChecked(IdStabilityTest);
    setEnabled({IdXtremeBurning, IdLogTemperature, IdPostProcessing}, stability);
    updateContestModeBox();
    setEnabled({IdLimitsGroup, IdTimeBased, IdFrameBased, IdMaxTimeField, IdMaxTimeLabel, IdMaxFramesField,
                IdMaxFramesLabel},
               !stability);
}

void StartupDialogModel::onBenchmarking()
{
    if (isChecked(IdBenchmarking)) {
        setEnabled({IdLimitsGroup, IdTimeBased, IdFrameBased}, true);
        for (int id : {IdXtremeBurning, IdLogTemperature, IdPostProcessing}) {
            setChecked(id, false);
            setEnabled({id}, false);
        }
        // Which limit pair to free comes from the time_based setting written by the time and frame
        // clicks, not from the radio buttons.
        const bool timeBased = services_.settings.isTimeBased();
        setEnabled({IdMaxTimeField, IdMaxTimeLabel}, timeBased);
        setEnabled({IdMaxFramesField, IdMaxFramesLabel}, !timeBased);
    } else {
        setEnabled({IdLimitsGroup, IdTimeBased, IdMaxTimeField, IdMaxTimeLabel, IdFrameBased, IdMaxFramesField,
                    IdMaxFramesLabel},
                   false);
    }
    // Runs in both branches, so the contest box always follows the new run mode.
    updateContestModeBox();
}

void StartupDialogModel::openAddress(const std::string& address)
{
    // An unconnected opener makes the web buttons do nothing.
    if (services_.openAddress)
        services_.openAddress(address.c_str());
}

void StartupDialogModel::checkTimerSanity()
{
    // The timer is restarted before the check when a restarter is connected, even if no checker
    // is.
    if (services_.restartTimer)
        services_.restartTimer();
    if (!services_.checkTimerSanity) {
        showError("The timer sanity check is not available in this build.");
        return;
    }
    const int result = services_.checkTimerSanity();
    // -1 means no connection and 1 a failed check; any other value, 0 included, is reported as a
    // sane timer.
    if (result == -1)
        showError("No Internet connection available. Could not check timer sanity!");
    else if (result == 1)
        showInfo("Local Timer has been cheated!");
    else
        showInfo("Local Timer is OK.");
}

StartupAction StartupDialogModel::go(const std::function<void()>& aboutToWait)
{
    RunSettings& settings = services_.settings;
    // fullscreen_requested gets the same value, so both start from the box's state.
    settings.fullscreen = isChecked(IdFullscreen) ? 1 : 0;
    settings.fullscreen_requested = settings.fullscreen;
    settings.contest_mode = int(isChecked(IdContestMode) ? ContestMode::On : ContestMode::Off);
    // An unticked box leaves a switch the command line turned on.
    if (isChecked(IdXtremeBurning))
        settings.xtreme_burning = 1;
    if (isChecked(IdLogTemperature))
        settings.log_temperature = true;
    if (isChecked(IdPostProcessing))
        settings.add_post_processing = true;

    // The first checked size in table order wins; with none checked, width and height keep their
    // earlier values.
    for (const StandardSize& size : standardSizes()) {
        if (isChecked(size.id)) {
            settings.width = size.width;
            settings.height = size.height;
            break;
        }
    }
    // A checked custom size overrides the standard one: fields "1920" and "1080" give 1920 by
    // 1080, and empty or non-numeric fields give 0.
    if (isChecked(IdCustomSizeEnabled)) {
        settings.width = fieldNumber(fieldText(IdWidthField));
        settings.height = fieldNumber(fieldText(IdHeightField));
    }

    if (const MsaaCapabilities* caps = services_.msaaCaps) {
        // Selection 0 is NONE and selection n maps to sample n - 1; the unsigned comparison
        // rejects a negative selection as well as one past the sample count, and then msaa keeps
        // its earlier value. Trace: samples 2, 4, 8 with selection 2 write the sample at index 1,
        // which is 4.
        if (msaaSelection_ == 0)
            settings.msaa = 0;
        else if (unsigned(msaaSelection_ - 1) < unsigned(caps->getNumMsaaSamples()))
            settings.msaa = caps->getMsaaSample(msaaSelection_ - 1);
    } else {
        settings.msaa = 0;
    }

    // Only the active limit's field is read; the other limit keeps its earlier setting.
    if (isChecked(IdTimeBased)) {
        settings.max_time = fieldNumber(fieldText(IdMaxTimeField));
        settings.time_based = 1;
    } else if (isChecked(IdFrameBased)) {
        settings.max_frames = fieldNumber(fieldText(IdMaxFramesField));
        settings.time_based = 0;
    }

    if (isChecked(IdBenchmarking))
        settings.run_mode = int(RunMode::Benchmarking);
    // Tested after benchmarking, so stability would win if both were checked.
    if (isChecked(IdStabilityTest))
        settings.run_mode = int(RunMode::StabilityTest);

    // A refused choice keeps the dialog open with what was written so far.
    if (services_.runCanStart && !services_.runCanStart(settings))
        return StartupAction::Stay;
    // The timer check runs only once the run is accepted, and gets aboutToWait so a notice can
    // show before it blocks.
    if (services_.preRunTimerCheck)
        services_.preRunTimerCheck(settings, aboutToWait);
    return StartupAction::Go;
}
