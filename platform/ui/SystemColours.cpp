#include "platform/ui/SystemColours.h"

#include <QGuiApplication>

namespace railvox {

QColor SysColourFrom(const QPalette& palette, SysColour which)
{
    switch (which) {
    case SysColour::BtnFace: return palette.color(QPalette::Active, QPalette::Button);
    case SysColour::BtnHighlight: return palette.color(QPalette::Active, QPalette::Light);
    case SysColour::Light3D: {
        const QColor face = palette.color(QPalette::Active, QPalette::Button);
        const QColor light = palette.color(QPalette::Active, QPalette::Light);
        const QColor mid = palette.color(QPalette::Active, QPalette::Midlight);
        if (mid.lightness() >= face.lightness() && mid.lightness() <= light.lightness())
            return mid;
        return QColor((face.red() + light.red()) / 2, (face.green() + light.green()) / 2,
                      (face.blue() + light.blue()) / 2);
    }
    case SysColour::BtnShadow: return palette.color(QPalette::Active, QPalette::Dark);
    case SysColour::DkShadow3D: return palette.color(QPalette::Active, QPalette::Shadow);
    case SysColour::BtnText: return palette.color(QPalette::Active, QPalette::ButtonText);
    case SysColour::Highlight: return palette.color(QPalette::Active, QPalette::Highlight);
    }
    return {};
}

QColor GetSysColor(SysColour which)
{
    return SysColourFrom(QGuiApplication::palette(), which);
}

} // namespace railvox
