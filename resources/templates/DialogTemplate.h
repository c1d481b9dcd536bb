#pragma once
// Dialog templates as data: the window's caption, size and styles and its
// controls with ids, kinds, texts, styles, places and sizes in dialog units.
// Templates live in the resources as templates/<id>.json, for example
//
//   { "id": 135, "caption": "Debug Window",
//     "font": { "face": "MS Sans Serif", "points": 8 },
//     "rect": [0, 0, 124, 131], "style": ["popup", "caption", "visible"],
//     "controls": [
//       { "id": 1, "kind": "defpushbutton", "text": "OK",
//         "rect": [10, 115, 50, 14], "style": ["tabstop"] } ] }
//
// "rect" is x, y, width, height. Control kinds: pushbutton, defpushbutton,
// autoradiobutton, groupbox, ltext, ctext, rtext, icon ("text" holds the
// icon's resource number), combobox (editable drop-down; its height is that
// of the dropped list) and slider. Control styles: ownerdraw, flat, group,
// tabstop, disabled, hidden, vscroll, border, vertical, ticksboth, autoticks.
// Window styles: popup, caption, sysmenu, modalframe, dialogframe, visible,
// minimizebox, maximizebox, appwindow.
//
// It does not make widgets: the toolkit's dialog builds its controls from it.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace railvox {

struct DialogUnitRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const DialogUnitRect&, const DialogUnitRect&) = default;
};

enum class ControlKind {
    PushButton,
    DefPushButton,
    AutoRadioButton,
    GroupBox,
    LeftText,
    CentreText,
    RightText,
    Icon,
    ComboBox,
    Slider,
};

struct ControlFlags {
    bool ownerDraw = false, flat = false, group = false, tabStop = false;
    bool disabled = false, hidden = false, verticalScroll = false, border = false;
    bool vertical = false, ticksBothSides = false, autoTicks = false;
};

struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::LeftText;
    QString text;
    DialogUnitRect rect;
    ControlFlags flags;
};

struct WindowFlags {
    bool popup = false, caption = false, systemMenu = false, modalFrame = false;
    bool dialogFrame = false, visible = false, minimizeBox = false, maximizeBox = false;
    bool appWindow = false;
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    QString fontFace;
    int fontPoints = 8;
    DialogUnitRect rect;
    WindowFlags flags;
    std::vector<ControlTemplate> controls;
};

// Parses a template's JSON text. On failure answers nothing and, when
// `error` is given, says what was wrong (the field or value).
std::optional<DialogTemplate> ParseDialogTemplate(const QByteArray& json, QString* error = nullptr);

// Loads template `id` from the program's resources; a missing or malformed
// template throws ResourceError.
DialogTemplate LoadDialogTemplate(int id);

} // namespace railvox
