#include "platform/ui/DialogFont.h"

namespace railvox {

QFont DialogFont(int points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // 8 points at the templates' 96 dots per inch is 11 pixels high; a pixel
    // size keeps the layout fixed whatever the screen's resolution.
    font.setPixelSize(std::max(1, (points * 96 + 36) / 72));
    return font;
}

} // namespace railvox
