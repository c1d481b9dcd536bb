#pragma once
// A top-level window's placement: its show state and its normal (restored)
// rectangle in screen pixels, read and applied as one record. The rectangle
// is the window's own area (what Qt calls its geometry), right and bottom
// exclusive, so that reading a placement back and applying it reproduces it
// whatever frame the window manager draws.
#include <QRect>
#include <QSize>

class QWidget;

namespace railvox {

// Show commands as the stored placements number them.
enum class ShowCommand : int {
    Hide = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    ShowNoActivate = 4,
    Show = 5,
    Minimize = 6,
    ShowMinNoActive = 7,
    ShowNA = 8,
    Restore = 9,
};

// Placement flag: a minimised window returns to the maximised state.
inline constexpr unsigned WPF_RESTORETOMAXIMIZED = 2;

struct PixelPoint {
    int x = -1, y = -1;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct NormalRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const NormalRect&, const NormalRect&) = default;
};

struct WindowPlacement {
    unsigned flags = 0;
    int showCmd = static_cast<int>(ShowCommand::ShowNormal);
    PixelPoint minPosition;
    PixelPoint maxPosition;
    NormalRect normalPosition;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Reads the placement: show command 2 when minimised, 3 when maximised,
// else 1; flags WPF_RESTORETOMAXIMIZED when minimised from maximised;
// minimised and maximised positions (-1, -1). False for a null widget.
bool GetWindowPlacement(const QWidget* window, WindowPlacement& placement);

// Gives the window the normal rectangle and then the show state of the
// show command (and, for a minimised window, the flags). A stored placement
// never hides a window: Hide and unknown commands show it normally. False
// for a null widget.
bool SetWindowPlacement(QWidget* window, const WindowPlacement& placement);

// The command a stored placement may show a window with: Hide and numbers
// that are no show command become ShowNormal.
ShowCommand RestorableShowCommand(int command);

// Shows, hides, minimises, maximises or restores the window.
void ShowWindow(QWidget* window, ShowCommand command);
void ShowWindow(QWidget* window, int command);

bool IsZoomed(const QWidget* window);
bool IsIconic(const QWidget* window);

// The largest size a window can be given: the bounding box of all screens.
QSize MaxTrackSize();

QRect ToQRect(const NormalRect& r);
NormalRect FromQRect(const QRect& r);

} // namespace railvox
