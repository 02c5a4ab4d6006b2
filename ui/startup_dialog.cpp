#include "ui/startup_dialog.h"

#include "records/messages.h"
#include "records/version.h"
#include "ui/startup_banner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int fieldReadLimit = 127;
constexpr int titleLimit = 254;
// The template keeps its controls this many dialog units from its edges.
constexpr int dialogMargin = 7;

// Rounded a * b / c, as the platform's dialog-unit conversion rounds.
int mulDiv(int a, int b, int c)
{
    const int64_t product = int64_t(a) * b;
    const int64_t half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The field's number as C's atoi reads it: leading blanks, an optional sign,
// then digits; anything else ends it, no digits give 0. Out-of-range values
// stop at the int limits instead of wrapping.
int fieldNumber(const QLineEdit* field)
{
    const QString text = field->text().left(fieldReadLimit);
    int i = 0;
    const int n = int(text.size());
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; };
    while (i < n && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        return int(-value < INT_MIN ? INT_MIN : -value);
    return int(value > INT_MAX ? INT_MAX : value);
}

bool isGroupOrPicture(ControlKind kind)
{
    return kind == ControlKind::GroupBox || kind == ControlKind::Picture || kind == ControlKind::EtchedLine;
}

} // namespace

int DialogBaseUnits::toPixelsX(int units) const { return mulDiv(units, x, 4); }
int DialogBaseUnits::toPixelsY(int units) const { return mulDiv(units, y, 8); }

DialogBaseUnits dialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabet / 26 + 1) / 2, metrics.height()};
}

QFont StartupDialog::dialogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(startupDialogTemplate().fontPoints);
    return font;
}

StartupDialog::StartupDialog(StartupDialogServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services))
{
    setFont(dialogFont());
    units_ = dialogBaseUnits(font());
    setWindowTitle(QString::fromUtf8(startupDialogTemplate().caption));
    setModal(true);
    createControls();
    layoutControls();
    initialise();
    connectReactions();
}

void StartupDialog::createControls()
{
    for (const DialogControl& entry : startupDialogTemplate().controls) {
        const QString text = entry.text ? QString::fromUtf8(entry.text) : QString();
        QWidget* widget = nullptr;
        switch (entry.kind) {
        case ControlKind::DefaultPushButton:
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(entry.kind == ControlKind::DefaultPushButton);
            widget = button;
            break;
        }
        case ControlKind::Picture: {
            auto* picture = new QLabel(this);
            picture->setPixmap(paintStartupBanner(templateRect(entry).size()));
            widget = picture;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(text, this);
            break;
        case ControlKind::RadioButton: {
            auto* radio = new QRadioButton(text, this);
            // Exclusiveness comes from the button groups below, not from
            // sharing the dialog as parent.
            radio->setAutoExclusive(false);
            widget = radio;
            break;
        }
        case ControlKind::CheckBox:
            widget = new QCheckBox(text, this);
            break;
        case ControlKind::StaticText:
        case ControlKind::RightAlignedText: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((entry.kind == ControlKind::RightAlignedText ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignVCenter);
            widget = label;
            break;
        }
        case ControlKind::EditField:
            widget = new QLineEdit(this);
            break;
        case ControlKind::EtchedLine: {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            widget = line;
            break;
        }
        case ControlKind::DropDownList:
            widget = new QComboBox(this);
            break;
        }
        if (isGroupOrPicture(entry.kind)) {
            // Frames lie under the controls they surround and never take their clicks.
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget->lower();
        }
        if (entry.hidden)
            widget->hide();
        controls_.push_back({&entry, widget});
        if (entry.id != IdNone)
            byId_[entry.id] = widget;
    }

    auto group = [this](std::initializer_list<int> ids) {
        auto* buttons = new QButtonGroup(this);
        for (int id : ids) {
            buttons->addButton(button(id));
            groupOf_[button(id)] = buttons;
        }
    };
    group({IdBenchmarking, IdStabilityTest});
    group({IdTimeBased, IdFrameBased});
    std::initializer_list<int> sizeIds = {IdSize640x480,   IdSize1024x768,  IdSize1280x1024,
                                          IdSize1440x900,  IdSize1600x1200, IdSize1680x1050,
                                          IdSize1920x1200, IdSize2560x1600, IdSize2560x2048};
    group(sizeIds);
}

QRect StartupDialog::templateRect(const DialogControl& entry) const
{
    const int x = units_.toPixelsX(entry.x);
    const int y = units_.toPixelsY(entry.y);
    return QRect(x, y, units_.toPixelsX(entry.x + entry.width) - x, units_.toPixelsY(entry.y + entry.height) - y);
}

int StartupDialog::neededWidth(const Control& control) const
{
    QWidget* widget = control.widget;
    const QFontMetrics metrics(widget->font());
    switch (control.entry->kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
        auto* button = static_cast<QPushButton*>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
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

void StartupDialog::layoutControls()
{
    const DialogTemplate& dialog = startupDialogTemplate();
    QRect bounds(0, 0, units_.toPixelsX(dialog.width), units_.toPixelsY(dialog.height));
    const int margin = units_.toPixelsX(dialogMargin);
    const int contentRight = units_.toPixelsX(dialog.width - dialogMargin) - 1;
    for (const Control& control : controls_) {
        QRect rect = templateRect(*control.entry);
        if (control.entry->kind == ControlKind::DropDownList)
            rect.setHeight(control.widget->sizeHint().height());
        if (control.entry->kind == ControlKind::EtchedLine)
            rect.setHeight(std::max(rect.height(), 2));
        const int missing = neededWidth(control) - rect.width();
        if (missing > 0) {
            // A translated text longer than its control widens the control
            // instead of being cut, towards the side its text grows to; what
            // would pass the dialog's margin moves back inside it.
            switch (control.entry->kind) {
            case ControlKind::RightAlignedText:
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
            if (!control.entry->hidden)
                bounds = bounds.united(rect.adjusted(0, 0, margin, 0));
        }
        control.widget->setGeometry(rect);
    }
    setFixedSize(bounds.right() + 1, bounds.bottom() + 1);
}

QWidget* StartupDialog::control(int id) const
{
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

QAbstractButton* StartupDialog::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }
QLineEdit* StartupDialog::field(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
QComboBox* StartupDialog::list(int id) const { return qobject_cast<QComboBox*>(control(id)); }

void StartupDialog::setControlText(int id, const QString& text)
{
    QWidget* widget = control(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
}

void StartupDialog::setEnabled(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        if (QWidget* widget = control(id))
            widget->setEnabled(enabled);
}

void StartupDialog::setChecked(int id, bool checked)
{
    QAbstractButton* target = button(id);
    if (!target || target->isChecked() == checked)
        return;
    // An exclusive group refuses to uncheck its checked button; the dialog's
    // rules may still ask for it.
    auto group = groupOf_.find(target);
    if (!checked && group != groupOf_.end() && group->second->exclusive()) {
        group->second->setExclusive(false);
        target->setChecked(false);
        group->second->setExclusive(true);
        return;
    }
    target->setChecked(checked);
}

bool StartupDialog::isChecked(int id) const
{
    QAbstractButton* target = button(id);
    return target && target->isChecked();
}

void StartupDialog::enableStandardSizes(bool enabled)
{
    setEnabled({IdStandardSizesGroup}, enabled);
    for (const StandardSize& size : standardSizes())
        setEnabled({size.id}, enabled);
}

void StartupDialog::applyLanguageToDialog()
{
    const LanguageState& languages = services_.languages;
    for (const auto& entry : languages.activeLanguageTable)
        setControlText(entry->control, entry->text);
    setWindowTitle(QStringLiteral("%1 %2").arg(QString::fromUtf8(productName), languages.languageTitle).left(titleLimit));
    layoutControls();
}

void StartupDialog::initialise()
{
    RunSettings& settings = services_.settings;
    applyLanguageToDialog();
    setControlText(IdBuildLine, QString::asprintf("Build: %d.%d.%d [%s @ %s]", versionMajor, versionMinor,
                                                  versionPatch, __DATE__, __TIME__));

    setEnabled({IdWindowParamsGroup, IdFullscreen, IdCustomSizeGroup, IdCustomSizeEnabled, IdWidthLabel,
                IdWidthField, IdHeightLabel, IdHeightField, IdLimitsGroup, IdTimeBased, IdFrameBased, IdMaxTimeField,
                IdMaxTimeLabel, IdMaxFramesField, IdMaxFramesLabel},
               true);
    enableStandardSizes(true);

    setChecked(IdBenchmarking, true);
    setChecked(IdStabilityTest, false);
    setChecked(IdFullscreen, true);
    setChecked(IdSize1280x1024, true);
    setChecked(IdCustomSizeEnabled, false);

    setEnabled({IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField}, false);
    field(IdWidthField)->setText(QStringLiteral("1280"));
    field(IdHeightField)->setText(QStringLiteral("1024"));

    setChecked(IdTimeBased, true);
    setEnabled({IdMaxFramesField, IdMaxFramesLabel}, false);
    field(IdMaxTimeField)->setText(QString::asprintf("%d", 60000));
    field(IdMaxFramesField)->setText(QString::asprintf("%d", 10000));

    for (int id : {IdXtremeBurning, IdLogTemperature, IdPostProcessing}) {
        setChecked(id, false);
        setEnabled({id}, false);
    }

    QComboBox* msaa = list(IdMsaaList);
    msaa->addItem(QStringLiteral("NONE"));
    if (const MsaaCapabilities* caps = services_.msaaCaps)
        for (int i = 0; i < caps->getNumMsaaSamples(); ++i)
            msaa->addItem(QString::asprintf("%dX", caps->getMsaaSample(i)));
    msaa->setCurrentIndex(0);
    settings.msaa = 0;

    QComboBox* languages = list(IdLanguageList);
    for (int i = 0; i < languageCount; ++i)
        languages->addItem(QString::fromUtf8(languageListEntry(i)));
    languages->setCurrentIndex(0);

    setChecked(IdContestMode, false);
    settings.contest_mode = 0;
    // The lists have their entries now; make room for them as for the texts.
    layoutControls();
}

void StartupDialog::connectReactions()
{
    for (const Control& control : controls_) {
        auto* target = qobject_cast<QAbstractButton*>(control.widget);
        if (!target || control.entry->id == IdNone)
            continue;
        const int id = control.entry->id;
        connect(target, &QAbstractButton::clicked, this, [this, id] { onClicked(id); });
    }
    connect(list(IdLanguageList), &QComboBox::currentIndexChanged, this, &StartupDialog::onLanguageChanged);
}

void StartupDialog::updateContestModeBox()
{
    if (isChecked(IdFullscreen) && isChecked(IdBenchmarking) && isChecked(IdTimeBased)) {
        setEnabled({IdContestMode}, true);
        return;
    }
    services_.settings.contest_mode = 0;
    setChecked(IdContestMode, false);
    setEnabled({IdContestMode}, false);
}

void StartupDialog::onClicked(int id)
{
    RunSettings& settings = services_.settings;
    switch (id) {
    case IdFullscreen:
        updateContestModeBox();
        break;
    case IdCustomSizeEnabled: {
        const bool custom = isChecked(IdCustomSizeEnabled);
        setEnabled({IdCustomSizeGroup, IdWidthLabel, IdWidthField, IdHeightLabel, IdHeightField}, custom);
        enableStandardSizes(!custom);
        break;
    }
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
        onStabilityTestClicked();
        break;
    case IdBenchmarking:
        onBenchmarkingClicked();
        break;
    case IdVisitHomepage:
        openAddress(services_.addresses.homePage);
        break;
    case IdVisitScores:
        openAddress(services_.addresses.scoresPage);
        break;
    case IdVisitSecondSite:
        openAddress(services_.addresses.secondSitePage);
        break;
    case IdCheckTimerSanity:
        onCheckTimerSanity();
        break;
    case IdQuit:
        done(StartupQuit);
        break;
    case IdGo:
        onGo();
        break;
    default:
        break;
    }
}

void StartupDialog::onStabilityTestClicked()
{
    const bool stability = isChecked(IdStabilityTest);
    setEnabled({IdXtremeBurning, IdLogTemperature, IdPostProcessing}, stability);
    updateContestModeBox();
    setEnabled({IdLimitsGroup, IdTimeBased, IdFrameBased, IdMaxTimeField, IdMaxTimeLabel, IdMaxFramesField,
                IdMaxFramesLabel},
               !stability);
}

void StartupDialog::onBenchmarkingClicked()
{
    if (isChecked(IdBenchmarking)) {
        setEnabled({IdLimitsGroup, IdTimeBased, IdFrameBased}, true);
        for (int id : {IdXtremeBurning, IdLogTemperature, IdPostProcessing}) {
            setChecked(id, false);
            setEnabled({id}, false);
        }
        const bool timeBased = services_.settings.time_based == 1;
        setEnabled({IdMaxTimeField, IdMaxTimeLabel}, timeBased);
        setEnabled({IdMaxFramesField, IdMaxFramesLabel}, !timeBased);
    } else {
        setEnabled({IdLimitsGroup, IdTimeBased, IdMaxTimeField, IdMaxTimeLabel, IdFrameBased, IdMaxFramesField,
                    IdMaxFramesLabel},
                   false);
    }
    updateContestModeBox();
}

void StartupDialog::onLanguageChanged(int index)
{
    LanguageState& languages = services_.languages;
    if (index >= 0 && index < languageCount)
        languages.languageIndex = index;
    loadLanguageTable(languages);
    applyLanguageToDialog();
}

void StartupDialog::openAddress(const std::string& address)
{
    if (services_.openAddress)
        services_.openAddress(address.c_str());
}

void StartupDialog::onCheckTimerSanity()
{
    if (services_.restartTimer)
        services_.restartTimer();
    if (!services_.checkTimerSanity) {
        showError("The timer sanity check is not available in this build.");
        return;
    }
    const int result = services_.checkTimerSanity();
    if (result == -1)
        showError("No Internet connection available. Could not check timer sanity!");
    else if (result == 1)
        showInfo("Local Timer has been cheated!");
    else
        showInfo("Local Timer is OK.");
}

void StartupDialog::onGo()
{
    RunSettings& settings = services_.settings;
    settings.fullscreen = isChecked(IdFullscreen) ? 1 : 0;
    settings.fullscreen_requested = settings.fullscreen;
    settings.contest_mode = isChecked(IdContestMode) ? 1 : 0;
    // An unticked box leaves a switch the command line turned on.
    if (isChecked(IdXtremeBurning))
        settings.xtreme_burning = 1;
    if (isChecked(IdLogTemperature))
        settings.log_temperature = true;
    if (isChecked(IdPostProcessing))
        settings.add_post_processing = true;

    for (const StandardSize& size : standardSizes()) {
        if (isChecked(size.id)) {
            settings.width = size.width;
            settings.height = size.height;
            break;
        }
    }
    if (isChecked(IdCustomSizeEnabled)) {
        settings.width = fieldNumber(field(IdWidthField));
        settings.height = fieldNumber(field(IdHeightField));
    }

    if (const MsaaCapabilities* caps = services_.msaaCaps) {
        const int selection = list(IdMsaaList)->currentIndex();
        if (selection == 0)
            settings.msaa = 0;
        else if (unsigned(selection - 1) < unsigned(caps->getNumMsaaSamples()))
            settings.msaa = caps->getMsaaSample(selection - 1);
    } else {
        settings.msaa = 0;
    }

    if (isChecked(IdTimeBased)) {
        settings.max_time = fieldNumber(field(IdMaxTimeField));
        settings.time_based = 1;
    } else if (isChecked(IdFrameBased)) {
        settings.max_frames = fieldNumber(field(IdMaxFramesField));
        settings.time_based = 0;
    }

    if (isChecked(IdBenchmarking))
        settings.run_mode = 1;
    if (isChecked(IdStabilityTest))
        settings.run_mode = 2;

    if (settings.fullscreen == 0 && services_.currentDisplayMode) {
        // Compared unsigned, so a negative size never fits.
        if (auto desktop = services_.currentDisplayMode();
            desktop && (unsigned(desktop->width) < unsigned(settings.width) ||
                        unsigned(desktop->height) < unsigned(settings.height))) {
            showError("Could not start the benchmark in windowed mode:\n\rthe size of you desktop (%dx%d) is smaller "
                      "than the benchmark required window size (%dx%d).\n\rPlease select another resolution.",
                      desktop->width, desktop->height, settings.width, settings.height);
            return;
        }
    }

    if (settings.contest_mode == 1) {
        services_.stats.pre_run_timer_check.store(0);
        if (settings.run_mode == 1 && settings.fullscreen == 1 && services_.checkTimerSanity) {
            setControlText(IdGo, QStringLiteral("Please wait for 5 sec..."));
            button(IdGo)->repaint();
            services_.stats.pre_run_timer_check.store(services_.checkTimerSanity());
        }
    }
    done(StartupGo);
}

void StartupDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(StartupClosed);
}

void StartupDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is the dialog's cancel command, which "Quit" answers.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onClicked(IdQuit);
        return;
    }
    QDialog::keyPressEvent(event);
}
