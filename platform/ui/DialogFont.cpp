#include "platform/ui/DialogFont.h"

#include <algorithm>

namespace railvox {

QFont DialogFont(int points)
{
    // DejaVu Sans Condensed at 10 pixels for 8 points: its letters average
    // 5.6 pixels, so the templates' longest texts ("Analog (Maerklin 6605)"
    // beside a radio indicator in 126 pixels) fit where the template puts
    // them. A pixel size keeps the layout fixed whatever the screen's dots
    // per inch.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, (points * 10 + 4) / 8));
    return font;
}

} // namespace railvox
