#pragma once
#include <span>

// A dialog as a template describes it: its size and controls in dialog units,
// in template order (which is also the tab order). Every dialog of the program
// is built from such a table by TemplateDialog.

enum class ControlKind {
    DefaultPushButton,
    PushButton,
    Picture, // the banner: the program has no other picture
    GroupBox,
    RadioButton,
    CheckBox,
    StaticText,
    RightAlignedText,
    EditField,
    EtchedLine,
    DropDownList,
};

// A control without a number of its own (pictures, lines, fixed labels).
inline constexpr int noControlId = -1;

struct DialogControl {
    int id;
    ControlKind kind;
    const char* text; // null: none
    int x, y, width, height; // dialog units
    bool hidden = false;
};

struct DialogTemplate {
    int width, height; // dialog units
    const char* caption;
    int fontPoints;
    // How far the template keeps its controls from the dialog's edges.
    int margin;
    std::span<const DialogControl> controls;
};
