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

// Draws `text` in the device context's text colour with its text cell's
// top-left at `at` (before the pressed offset), `size` being the measured
// extent. Sets the background mode to transparent.
void DrawCaptionText(DeviceContext& dc, const QString& text, QPoint at, QSize size, const ItemState& state);

// Clips to `clip`, centres the text on `centre` (halves truncated), draws it
// as DrawCaptionText does and removes the clip region again.
void DrawCentredCaption(DeviceContext& dc, const QString& text, QPoint centre, const Region& clip,
                        const ItemState& state);

} // namespace railvox
