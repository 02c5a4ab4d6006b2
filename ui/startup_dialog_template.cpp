/*
 * Holds the startup dialog as constant data: the control table a TemplateDialog builds its widgets
 * from, the window's template with its caption, and the width and height each standard-size radio
 * button stands for. The model reads the same control table to tell check boxes from other
 * controls, and walks the size table both to enable the size buttons and to pick the run's
 * resolution in go.
 */
#include "ui/startup_dialog_template.h"

namespace {

using K = ControlKind;

// Entries are in tab order; each gives number, kind, text, then x, y, width and height in dialog
// units. IdNone marks the picture, the separator line and the language label, which the model
// never addresses. Only the Check Timer Sanity entry carries an extra trailing flag, set to true.
constexpr DialogControl controls[] = {
    {IdGo, K::DefaultPushButton, "Go!", 189, 340, 85, 12},
    {IdQuit, K::PushButton, "Quit", 144, 340, 40, 12},
    {IdNone, K::Picture, nullptr, 7, 7, 268, 94},
    {IdRunModeGroup, K::GroupBox, "Run Mode", 7, 117, 267, 32},
    {IdBenchmarking, K::RadioButton, "Benchmarking", 13, 127, 151, 8},
    {IdStabilityTest, K::RadioButton, "Stability Test", 13, 136, 150, 8},
    {IdCustomSizeGroup, K::GroupBox, "Custom Size", 14, 217, 91, 56},
    {IdWidthLabel, K::StaticText, "Width", 21, 244, 38, 8},
    {IdHeightLabel, K::StaticText, "Height", 21, 257, 38, 8},
    {IdWidthField, K::EditField, nullptr, 61, 243, 40, 12},
    {IdHeightField, K::EditField, nullptr, 61, 256, 40, 12},
    {IdWindowParamsGroup, K::GroupBox, "Window Params", 7, 150, 196, 129},
    {IdFullscreen, K::CheckBox, "Fullscreen", 14, 161, 177, 10},
    {IdNone, K::EtchedLine, nullptr, 7, 326, 267, 1},
    {IdStandardSizesGroup, K::GroupBox, "Standard Sizes", 14, 171, 184, 44},
    {IdSize640x480, K::RadioButton, "640x480", 20, 182, 44, 10},
    {IdSize1024x768, K::RadioButton, "1024x768", 20, 192, 48, 10},
    {IdSize1280x1024, K::RadioButton, "1280x1024", 20, 202, 52, 10},
    {IdSize1440x900, K::RadioButton, "1440x900", 73, 192, 48, 10},
    {IdSize1600x1200, K::RadioButton, "1600x1200", 73, 202, 52, 10},
    {IdSize1680x1050, K::RadioButton, "1680x1050", 73, 182, 52, 10},
    {IdSize1920x1200, K::RadioButton, "1920x1200", 138, 182, 52, 10},
    {IdSize2560x1600, K::RadioButton, "2560x1600", 138, 192, 52, 10},
    {IdSize2560x2048, K::RadioButton, "2560x2048", 138, 202, 52, 10},
    {IdCustomSizeEnabled, K::CheckBox, "Enabled", 21, 229, 69, 10},
    {IdMsaaGroup, K::GroupBox, "MSAA Samples", 208, 150, 66, 31},
    {IdBuildLine, K::StaticText, "Build version", 7, 107, 177, 8},
    {IdLimitsGroup, K::GroupBox, "Benchmarking Params", 7, 283, 194, 38},
    {IdMaxTimeField, K::EditField, nullptr, 161, 291, 35, 12},
    {IdMaxTimeLabel, K::RightAlignedText, "Max Time (in ms)", 76, 292, 81, 8},
    {IdTimeBased, K::RadioButton, "Time-based", 14, 292, 60, 10},
    {IdMaxFramesField, K::EditField, nullptr, 161, 304, 35, 12},
    {IdMaxFramesLabel, K::RightAlignedText, "Max Frames", 87, 306, 70, 8},
    {IdFrameBased, K::RadioButton, "Frame-based", 13, 306, 73, 10},
    {IdMsaaList, K::DropDownList, nullptr, 212, 161, 56, 65},
    {IdVisitHomepage, K::PushButton, "Visit Homepage", 204, 289, 70, 12},
    {IdCheckTimerSanity, K::PushButton, "Check Timer Sanity", 208, 263, 66, 14, true},
    {IdContestMode, K::CheckBox, "Contest Mode", 192, 329, 82, 10},
    {IdXtremeBurning, K::CheckBox, "Xtreme Burning Mode", 170, 127, 100, 10},
    {IdVisitScores, K::PushButton, "Visit Scores Page", 204, 304, 70, 12},
    {IdVisitSecondSite, K::PushButton, "Tuftrun @ Brixel", 7, 340, 100, 12},
    {IdLogTemperature, K::CheckBox, "Log GPU Temperature", 170, 136, 100, 10},
    {IdLanguageList, K::DropDownList, nullptr, 209, 105, 65, 91},
    {IdNone, K::StaticText, "Lang:", 189, 107, 19, 8},
    {IdPostProcessing, K::CheckBox, "Add Post-Processing Effect", 7, 329, 176, 10},
};

constexpr DialogTemplate startupTemplate{281, 359, "Orvane Graphics Benchmarks Startup", 8, 7, controls};

// Order matters: go takes the first checked entry, and enableStandardSizes walks this table, so
// every size radio button must appear here with its width and height.
constexpr StandardSize sizes[] = {
    {IdSize640x480, 640, 480},   {IdSize1024x768, 1024, 768},   {IdSize1280x1024, 1280, 1024},
    {IdSize1440x900, 1440, 900}, {IdSize1600x1200, 1600, 1200}, {IdSize1680x1050, 1680, 1050},
    {IdSize1920x1200, 1920, 1200}, {IdSize2560x1600, 2560, 1600}, {IdSize2560x2048, 2560, 2048},
};

} // namespace

// Both accessors return views of static constant data that stay valid for the whole program.
const DialogTemplate& startupDialogTemplate() { return startupTemplate; }

std::span<const StandardSize> standardSizes() { return sizes; }
