#pragma once
#include "ui/dialog_template.h"

#include <span>

// The startup dialog's template: every control with its number, kind,
// template text and place in dialog units, in template order (which is also
// the tab order).

enum StartupControl : int {
    IdGo = 1,
    IdQuit = 2,
    IdBenchmarking = 1002,
    IdStabilityTest = 1003,
    IdWidthField = 1004,
    IdHeightField = 1005,
    IdFullscreen = 1006,
    IdSize640x480 = 1007,
    IdSize1024x768 = 1008,
    IdSize1280x1024 = 1009,
    IdSize1600x1200 = 1010,
    IdSize1920x1200 = 1011,
    IdCustomSizeEnabled = 1012,
    IdWindowParamsGroup = 1013,
    IdStandardSizesGroup = 1014,
    IdCustomSizeGroup = 1015,
    IdWidthLabel = 1016,
    IdHeightLabel = 1017,
    IdTimeBased = 1018,
    IdMaxTimeField = 1019,
    IdMaxTimeLabel = 1020,
    IdMaxFramesField = 1021,
    IdMaxFramesLabel = 1022,
    IdFrameBased = 1023,
    IdXtremeBurning = 1024,
    IdLogTemperature = 1025,
    IdMsaaGroup = 1030,
    IdBuildLine = 1031,
    IdLimitsGroup = 1033,
    IdSize1680x1050 = 1036,
    IdSize1440x900 = 1037,
    IdSize2560x1600 = 1038,
    IdMsaaList = 1039,
    IdSize2560x2048 = 1040,
    IdLanguageList = 1041,
    IdVisitHomepage = 1044,
    IdVisitScores = 1045,
    IdCheckTimerSanity = 1046,
    IdVisitSecondSite = 1047,
    IdContestMode = 1054,
    IdPostProcessing = 1055,
    IdRunModeGroup = 1056,
    IdNone = -1,
};

const DialogTemplate& startupDialogTemplate();

// The nine standard sizes: button, width, height.
struct StandardSize {
    int id, width, height;
};
std::span<const StandardSize> standardSizes();
