#pragma once
#include "records/run_settings.h"
#include "records/run_stats.h"
#include "records/system_summary.h"
#include "scores/validation_request.h"
#include "ui/template_dialog.h"

#include <QPixmap>

#include <functional>

// What the score dialog reaches beyond its own widgets; tests give stand-ins.
struct ScoreDialogServices {
    // Sends the validation request (the score server of the run by default).
    std::function<ValidationOutcome(ValidationData&)> requestId;
    // Opens a web address in the browser.
    std::function<int(const char*)> openAddress;
};

// The dialog of a valid full-screen contest score: the score, the frame rates,
// the machine, and a validation id fetched from the score server on request
// (time-based runs only). OK, Escape and the close box all end it; nothing is
// kept.
class ScoreDialog final : public TemplateDialog {
    Q_OBJECT
public:
    enum Control {
        ControlOk = 1,
        ControlScore = 1019,
        ControlFrameRates = 1020,
        ControlTitle = 1021,
        ControlSystemInfo = 1022,
        ControlRenderer = 1023,
        ControlDrivers = 1024,
        ControlCpu = 1025,
        ControlCpuSpeed = 1026,
        ControlMemory = 1027,
        ControlOs = 1028,
        ControlResolution = 1029,
        ControlValidity = 1030,
        ControlBuild = 1032,
        ControlGetId = 1047,
        ControlEmail = 1048,
        ControlId = 1049,
        ControlEmailLabel = 1050,
        ControlName = 1052,
        ControlScoresPage = 1053,
        ControlGpuZ = 1054,
        ControlCpuZ = 1055,
        // Labels the program fills in; numbered only so that they can be found.
        ControlWebSites = 1060,
        ControlIdLabel = 1061,
    };

    ScoreDialog(const RunSettings& settings, const RunStats& stats, const SystemSummary& summary,
                ScoreDialogServices services);

    // "Get Validation ID": checks the e-mail, sends the request, shows the id
    // or why there is none.
    void fetchValidationId();

private:
    // An entry's text as the dialog reads it: at most 126 characters.
    std::string entryText(int id) const;

    const RunSettings& settings_;
    const RunStats& stats_;
    const SystemSummary& summary_;
    ScoreDialogServices services_;
};

// The program's own services for `server`: the system network and browser.
ScoreDialogServices systemScoreDialogServices(const ScoreServer& server);

// The picture beside the score lines (150 x 112 at its natural size), painted
// by the program at `size`.
QPixmap paintScorePicture(QSize size);
