// Text on the device context: extent, placement, background mode, colour,
// clipping and the embossed disabled style.
#include <gtest/gtest.h>

#include "platform/ui/DeviceContext.h"
#include "platform/ui/SystemColours.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/ImageProbe.h"

namespace railvox {
namespace {

using test::BlankImage;
using test::PixelSet;
using test::PixelsOf;

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

class DeviceContextText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }
    QImage image = BlankImage(80, 30);
    DeviceContext dc{image, test::CrispFont()};

    static void ExpectWithin(const PixelSet& pixels, QRect box)
    {
        ASSERT_FALSE(pixels.empty());
        for (auto [x, y] : pixels)
            EXPECT_TRUE(box.contains(x, y)) << x << "," << y;
    }
};

TEST_F(DeviceContextText, TextOutPutsTheTextCellAtThePoint)
{
    const QSize extent = dc.GetTextExtentPoint32(QStringLiteral("STOP"));
    EXPECT_GT(extent.width(), dc.GetTextExtentPoint32(QStringLiteral("ST")).width());
    EXPECT_EQ(extent.height(), dc.GetTextExtentPoint32(QStringLiteral("i")).height());

    dc.SetTextColor(kRed);
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(10, 5, QStringLiteral("STOP"));
    ExpectWithin(PixelsOf(image, kRed), QRect(10, 5, extent.width(), extent.height()));
    EXPECT_EQ(PixelsOf(image, Qt::white).size() + PixelsOf(image, kRed).size(), 80u * 30u)
        << "a transparent background leaves the rest alone";
}

TEST_F(DeviceContextText, OpaqueBackgroundFillsTheCell)
{
    const QSize extent = dc.GetTextExtentPoint32(QStringLiteral("On"));
    dc.SetBkColor(kYellow);
    dc.TextOut(3, 2, QStringLiteral("On"));
    ExpectWithin(PixelsOf(image, kYellow), QRect(3, 2, extent.width(), extent.height()));
    EXPECT_EQ(QColor(image.pixel(3, 2)), kYellow);
    EXPECT_FALSE(PixelsOf(image, Qt::black).empty());
}

TEST_F(DeviceContextText, ClipRegionCutsTheText)
{
    const Region left = Region::CreateRectRgn(0, 0, 14, 30);
    dc.SelectClipRgn(&left);
    dc.SetTextColor(kRed);
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(10, 5, QStringLiteral("MMMM"));
    ExpectWithin(PixelsOf(image, kRed), QRect(10, 5, 4, 30));
}

TEST_F(DeviceContextText, DisabledTextIsEmbossedInTheButtonColours)
{
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(250, 250, 250));
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    QGuiApplication::setPalette(palette);

    dc.SetTextColor(kRed);
    dc.SetBkMode(BkMode::Transparent);
    const QSize extent = dc.GetTextExtentPoint32(QStringLiteral("Thrown"));
    dc.DrawState(QStringLiteral("Thrown"), 10, 5, extent.width(), extent.height(), DrawStateStyle::Disabled);

    EXPECT_TRUE(PixelsOf(image, kRed).empty()) << "never in the text colour";
    const PixelSet shadow = PixelsOf(image, GetSysColor(SysColour::BtnShadow));
    const PixelSet light = PixelsOf(image, GetSysColor(SysColour::BtnHighlight));
    ExpectWithin(shadow, QRect(10, 5, extent.width(), extent.height()));
    ExpectWithin(light, QRect(11, 6, extent.width(), extent.height()));
    // The light copy lies one pixel right and down from the dark one.
    auto [x, y] = *shadow.begin();
    EXPECT_TRUE(shadow.count({x, y}) && (light.count({x + 1, y + 1}) || shadow.count({x + 1, y + 1})));

    QGuiApplication::setPalette(QPalette());
}

TEST_F(DeviceContextText, DrawStateTakesTheAmpersandAsMnemonic)
{
    dc.SetTextColor(kRed);
    dc.SetBkMode(BkMode::Transparent);
    dc.DrawState(QStringLiteral("&On"), 2, 2, 0, 0, DrawStateStyle::Normal);
    QImage plain = BlankImage(80, 30);
    DeviceContext other(plain, test::CrispFont());
    other.SetTextColor(kRed);
    other.SetBkMode(BkMode::Transparent);
    other.TextOut(2, 2, QStringLiteral("On"));
    // Same glyphs; the mnemonic adds an underline and no '&'.
    const PixelSet withPrefix = PixelsOf(image, kRed);
    for (auto p : PixelsOf(plain, kRed))
        EXPECT_TRUE(withPrefix.count(p)) << p.first << "," << p.second;
    EXPECT_GT(withPrefix.size(), PixelsOf(plain, kRed).size());
}

} // namespace
} // namespace railvox
