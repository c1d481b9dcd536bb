#include "platform/ui/SystemColours.h"

#include <QGuiApplication>

namespace railvox {

QColor SysColourFrom(const QPalette& palette, SysColour which)
{
    switch (which) {
    case SysColour::BtnFace: return palette.color(QPalette::Active, QPalette::Button);
    case SysColour::BtnHighlight: return palette.color(QPalette::Active, QPalette::Light);
    case SysColour::Light3D: return palette.color(QPalette::Active, QPalette::Midlight);
    case SysColour::BtnShadow: return palette.color(QPalette::Active, QPalette::Dark);
    case SysColour::DkShadow3D: return palette.color(QPalette::Active, QPalette::Shadow);
    case SysColour::BtnText: return palette.color(QPalette::Active, QPalette::ButtonText);
    }
    return {};
}

QColor GetSysColor(SysColour which)
{
    return SysColourFrom(QGuiApplication::palette(), which);
}

}  // namespace railvox
