#pragma once

#include <QColor>
#include <QPalette>

namespace railvox {

// The button colours of the desktop, taken from the application's palette so
// that the custom controls follow the user's theme:
//   BtnFace     the face of a button        (QPalette::Button)
//   BtnHighlight the brightest edge          (QPalette::Light)
//   Light3D     the inner light edge         (QPalette::Midlight when it lies
//               between the face and the highlight, else halfway between
//               them: some styles make Midlight darker than the face)
//   BtnShadow   the inner shadow edge        (QPalette::Dark)
//   DkShadow3D  the outer, darkest edge      (QPalette::Shadow)
//   BtnText     the caption of a button      (QPalette::ButtonText)
//   Highlight   what is chosen or in force   (QPalette::Highlight)
enum class SysColour { BtnFace,
                       BtnHighlight,
                       Light3D,
                       BtnShadow,
                       DkShadow3D,
                       BtnText,
                       Highlight };

// The colour of one role in the given palette (active colour group).
QColor SysColourFrom(const QPalette& palette, SysColour which);

// The colour of one role in the application's palette as it is now; the
// controls read it at every draw so a palette change shows at the next paint.
QColor GetSysColor(SysColour which);

} // namespace railvox
