// The button colours taken from a palette.
#include <gtest/gtest.h>

#include "platform/ui/SystemColours.h"

namespace railvox {
namespace {

TEST(SystemColours, RolesComeFromThePalette)
{
    QPalette p;
    p.setColor(QPalette::Button, QColor(192, 192, 192));
    p.setColor(QPalette::Light, QColor(255, 255, 255));
    p.setColor(QPalette::Midlight, QColor(223, 223, 223));
    p.setColor(QPalette::Dark, QColor(128, 128, 128));
    p.setColor(QPalette::Shadow, QColor(64, 64, 64));
    p.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    EXPECT_EQ(SysColourFrom(p, SysColour::BtnFace), QColor(192, 192, 192));
    EXPECT_EQ(SysColourFrom(p, SysColour::BtnHighlight), QColor(255, 255, 255));
    EXPECT_EQ(SysColourFrom(p, SysColour::Light3D), QColor(223, 223, 223));
    EXPECT_EQ(SysColourFrom(p, SysColour::BtnShadow), QColor(128, 128, 128));
    EXPECT_EQ(SysColourFrom(p, SysColour::DkShadow3D), QColor(64, 64, 64));
    EXPECT_EQ(SysColourFrom(p, SysColour::BtnText), QColor(0, 0, 0));
}

TEST(SystemColours, InnerLightIsNeverDarkerThanTheFace)
{
    // Some styles (Fusion) make Midlight darker than the button face; the
    // inner light edge then lies halfway between face and highlight.
    QPalette p;
    p.setColor(QPalette::Button, QColor(239, 239, 239));
    p.setColor(QPalette::Light, QColor(255, 255, 255));
    p.setColor(QPalette::Midlight, QColor(202, 202, 202));
    EXPECT_EQ(SysColourFrom(p, SysColour::Light3D), QColor(247, 247, 247));
}

} // namespace
} // namespace railvox
