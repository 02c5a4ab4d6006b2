/*
 * Shows a run's score and the machine it ran on in a dialog built from a fixed control table, and
 * lets the user request a validation ID from the score server. The constructor hands the table to
 * TemplateDialog, fills the read-only lines from scoreDialogLines and the system summary, and
 * connects the buttons. Network and shell work go only through the function objects in
 * ScoreDialogServices; an empty one turns its action into an error message or nothing at all.
 * systemScoreDialogServices builds the real services for a given server.
 */
#include "scores/score_dialog.h"

#include "records/web_addresses.h"
#include "scores/score_dialog_model.h"
#include "ui/messages.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int noId = noControlId;
using K = ControlKind;
using D = ScoreDialog;

// The template's read-only centred edits are edit fields that the dialog makes
// read-only and centres.
constexpr DialogControl controls[] = {
    {D::ControlTitle, K::EditField, nullptr, 7, 7, 257, 12},
    {D::ControlScore, K::EditField, nullptr, 7, 25, 150, 12},
    {D::ControlValidity, K::EditField, nullptr, 7, 39, 150, 12},
    {D::ControlResolution, K::EditField, nullptr, 7, 67, 150, 12},
    {D::ControlFrameRates, K::EditField, nullptr, 7, 80, 150, 12},
    {noId, K::Picture, nullptr, 161, 24, 103, 71},
    {D::ControlSystemInfo, K::GroupBox, "System Info", 7, 96, 257, 89},
    {noId, K::StaticText, "Renderer", 12, 110, 56, 8},
    {D::ControlRenderer, K::EditField, nullptr, 76, 109, 180, 12},
    {noId, K::StaticText, "Graphics Drivers", 12, 126, 53, 8},
    {D::ControlDrivers, K::EditField, nullptr, 76, 123, 180, 12},
    {noId, K::StaticText, "CPU", 12, 140, 14, 8},
    {D::ControlCpu, K::EditField, nullptr, 76, 138, 180, 12},
    {noId, K::StaticText, "CPU Speed", 12, 154, 36, 8},
    {D::ControlCpuSpeed, K::EditField, nullptr, 76, 152, 56, 12},
    {noId, K::StaticText, "System Memory", 149, 154, 52, 8},
    {D::ControlMemory, K::EditField, nullptr, 203, 152, 52, 12},
    {noId, K::StaticText, "Operating System", 11, 168, 58, 8},
    {D::ControlOs, K::EditField, nullptr, 76, 166, 180, 12},
    {D::ControlEmailLabel, K::StaticText, "Email*:", 7, 192, 24, 8},
    {D::ControlEmail, K::EditField, nullptr, 60, 190, 136, 12},
    {D::ControlGetId, K::PushButton, "Get Validation ID", 200, 189, 64, 14},
    {noId, K::StaticText, "Name*:", 7, 206, 26, 8},
    {D::ControlName, K::EditField, nullptr, 60, 204, 80, 12},
    {noId, K::StaticText, "Authorized: [a-z][A-Z][0-9]", 145, 206, 88, 8},
    {noId, K::StaticText, "GPU-Z Validation ID*:", 7, 221, 70, 8},
    {D::ControlGpuZ, K::EditField, nullptr, 81, 219, 80, 12},
    {noId, K::StaticText, "CPU-Z Validation ID*:", 7, 235, 70, 8},
    {D::ControlCpuZ, K::EditField, nullptr, 81, 233, 80, 12},
    {noId, K::StaticText, "*: optional", 7, 250, 35, 8},
    {D::ControlIdLabel, K::StaticText, "Validation ID:", 7, 261, 257, 8},
    {D::ControlId, K::EditField, nullptr, 55, 270, 160, 14},
    {D::ControlScoresPage, K::PushButton, "Visit Scores Page @ Orvane", 74, 290, 124, 14},
    {noId, K::EtchedLine, nullptr, 7, 308, 257, 1},
    {D::ControlWebSites, K::StaticText, nullptr, 7, 313, 192, 8},
    {D::ControlBuild, K::StaticText, "Build version", 7, 325, 109, 8},
    {D::ControlOk, K::DefaultPushButton, "OK", 214, 321, 50, 12},
};

constexpr DialogTemplate scoreTemplate{271, 340, "Dialog", 8, 7, controls};

const QColor scoreColour(255, 0, 0);
const QColor titleColour(0, 0, 255);
const QColor lineColour(60, 60, 180);

} // namespace

ScoreDialog::ScoreDialog(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary,
                         ScoreDialogServices services)
    : TemplateDialog(scoreTemplate, nullptr), settings_(settings), stats_(stats), summary_(summary),
      services_(std::move(services))
{
    // CustomizeWindowHint drops the default title-bar buttons, so only the title, system menu and
    // close button listed here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromStdString(scoreDialogCaption()));
    setControlText(ControlBuild, QString::fromStdString(scoreDialogBuildLine()));
    // The web-site line is built from two Latin-1 constants joined by a bar.
    setControlText(ControlWebSites,
                   QString::fromLatin1(web::homePage) + QStringLiteral(" | ") + QString::fromLatin1(web::secondSitePage));
    // The label's text is centred within its template rectangle.
    qobject_cast<QLabel*>(control(ControlIdLabel))->setAlignment(Qt::AlignCenter);
    // Every picture control in the table gets a pixmap painted at the size of its template
    // rectangle.
    for (const PlacedControl& placed : controls())
        if (placed.entry->kind == ControlKind::Picture)
            qobject_cast<QLabel*>(placed.widget)->setPixmap(paintScorePicture(templateRect(*placed.entry).size()));

    // The read-only lines: centred, coloured, on the dialog's own face.
    const QColor face = palette().color(QPalette::Window);
    // Each line is made read-only and centred, scrolled to its start so a long text shows its
    // beginning, and drawn in its colour on the window's background, so it reads like a label.
    auto showLine = [&](int id, const std::string& text, const QColor& colour) {
        QLineEdit* line = field(id);
        line->setReadOnly(true);
        line->setAlignment(Qt::AlignCenter);
        line->setText(QString::fromUtf8(text.c_str()));
        line->setCursorPosition(0);
        QPalette colours = line->palette();
        colours.setColor(QPalette::Text, colour);
        colours.setColor(QPalette::Base, face);
        line->setPalette(colours);
    };
    // The title, score, resolution, frame-rate and validity texts come from scoreDialogLines; the
    // system lines come straight from the summary.
    const ScoreDialogLines lines = scoreDialogLines(settings_, stats_, summary_);
    showLine(ControlTitle, lines.title, titleColour);
    showLine(ControlScore, lines.score, scoreColour);
    showLine(ControlResolution, lines.resolution, lineColour);
    showLine(ControlFrameRates, lines.frameRates, lineColour);
    showLine(ControlRenderer, summary_.renderer, lineColour);
    showLine(ControlDrivers, summary_.drivers, lineColour);
    showLine(ControlCpu, summary_.cpu, lineColour);
    showLine(ControlCpuSpeed, summary_.cpu_speed, lineColour);
    showLine(ControlMemory, summary_.system_memory, lineColour);
    showLine(ControlOs, summary_.os, lineColour);
    showLine(ControlValidity, lines.validity, lineColour);
    // The id box is read-only and centred but keeps the default colours.
    field(ControlId)->setReadOnly(true);
    field(ControlId)->setAlignment(Qt::AlignCenter);

    // The group's caption in red on light grey.
    control(ControlSystemInfo)->setStyleSheet(
        QStringLiteral("QGroupBox::title { color: rgb(255, 0, 0); background-color: rgb(200, 200, 200); }"));

    // The name entry starts filled with a default.
    field(ControlName)->setText(QStringLiteral("Anonymous"));
    layoutControls();

    const bool timeBased = settings_.isTimeBased();
    // With the e-mail entry and the Get button disabled, fetchValidationId cannot be started for a
    // frame-based run.
    if (!timeBased) {
        // A frame-based score is a time, which the server does not validate.
        for (int id : {ControlEmailLabel, ControlEmail, ControlGetId, ControlId})
            control(id)->setEnabled(false);
    }
    // The first entry the user can type in: the e-mail, or the name when the
    // e-mail is off.
    field(timeBased ? ControlEmail : ControlName)->setFocus();

    auto* getId = qobject_cast<QPushButton*>(control(ControlGetId));
    auto* scoresPage = qobject_cast<QPushButton*>(control(ControlScoresPage));
    auto* ok = qobject_cast<QPushButton*>(control(ControlOk));
    // Neither button becomes the default while it has focus, so Enter does not press them.
    getId->setAutoDefault(false);
    scoresPage->setAutoDefault(false);
    connect(getId, &QPushButton::clicked, this, [this] { fetchValidationId(); });
    // When openAddress is empty, the button does nothing.
    connect(scoresPage, &QPushButton::clicked, this, [this] {
        if (services_.openAddress)
            services_.openAddress(scoresPageAddress(settings_.score_server).c_str());
    });
    // done(1) closes the dialog with result code 1.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

std::string ScoreDialog::entryText(int id) const
{
    // At most entryReadLimit characters are taken from the entry before it is converted to a UTF-8
    // std::string.
    return field(id)->text().left(entryReadLimit).toStdString();
}

void ScoreDialog::fetchValidationId()
{
    // Each entry is read once: what is checked is what is sent.
    ValidationEntries entries;
    entries.email = entryText(ControlEmail);
    // A rejected e-mail stops the request here, before the other entries are read or anything is
    // sent.
    if (!emailAcceptable(entries.email)) {
        showError("Email format not valid!");
        return;
    }
    entries.gpuz_id = entryText(ControlGpuZ);
    entries.cpuz_id = entryText(ControlCpuZ);
    entries.name = entryText(ControlName);
    // The data are built from the run settings, counters and summary together with the four
    // entries just read.
    ValidationData data = validationDataFor(settings_, stats_, summary_, entries);

    // Without a requestId service, the outcome is NotConnected and is shown as a connection
    // failure.
    const ValidationOutcome outcome =
        services_.requestId ? services_.requestId(data) : ValidationOutcome{ValidationResult::NotConnected, {}};
    // Only a Sent result with a non-empty id fills the box. The Get button is then disabled, so no
    // second request can be made from this dialog.
    if (outcome.result != ValidationResult::Sent) {
        showError("Connection to Orvane server failed.");
    } else if (outcome.id.empty()) {
        showError("Could not retrieve validation ID. Sorry...");
    } else {
        // The server's page is UTF-8; bytes that do not decode show as the
        // replacement character rather than as some other letters.
        field(ControlId)->setText(QString::fromUtf8(outcome.id.data(), qsizetype(outcome.id.size())));
        field(ControlId)->setCursorPosition(0);
        control(ControlGetId)->setEnabled(false);
    }
}

ScoreDialogServices systemScoreDialogServices(const ScoreServer& server)
{
    ScoreDialogServices services;
    // The validation setup is made once, when the services are built, and stored in the closure;
    // every request reuses it.
    services.requestId = [setup = systemValidationSetup(server)](ValidationData& data) {
        return requestValidationId(data, setup);
    };
    // Each click hands the address to openInShell and returns its result.
    services.openAddress = [](const char* address) { return openInShell(address); };
    return services;
}
