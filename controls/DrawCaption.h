#pragma once
// Caption drawing shared by the shaped buttons: a pressed button moves its
// caption one pixel right and down, a disabled one shows it embossed through
// the disabled-text drawing, never as plain text.

#include <QPoint>
#include <QSize>
#include <QString>

namespace railvox {

class DeviceContext;
class Region;
struct ItemState;

enum class CaptionStyle {
    Plain,     // in the device context's text colour
    Engraved,  // a highlight copy under a dark-shadow copy one pixel up and left
};

// Draws `text` with its text cell's top-left at `at` (before the pressed
// offset), `size` being the measured extent. Sets the background mode to
// transparent; restores the text colour it changes.
void DrawCaptionText(DeviceContext& dc, const QString& text, QPoint at, QSize size, const ItemState& state,
                     CaptionStyle style);

// Clips to `clip`, centres the text on `centre` (halves truncated), draws it
// as DrawCaptionText does and removes the clip region again.
void DrawCentredCaption(DeviceContext& dc, const QString& text, QPoint centre, const Region& clip,
                        const ItemState& state, CaptionStyle style);

}  // namespace railvox
