#pragma once
// A push button in a window, as a dialog template would have made it, with
// a palette whose button colours are told apart by their channels, and the
// ring pixels of a shaded rim sorted by the colour pair they blend; and a
// fixture that attaches one shaped button of type `Button` in that window.

#include <gtest/gtest.h>

#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "platform/ui/ControlId.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/OwnerDrawButton.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/ImageProbe.h"

namespace railvox::test {

// Button colours: highlight and dark shadow blend with r = g and b about
// 255 - r; light and shadow with b = 0 and g about 255 - r (each channel is
// truncated on its own, so the two may add up to 254).
inline const QColor kHighlight(255, 255, 0);
inline const QColor kDarkShadow(0, 0, 255);
inline const QColor kLight(0, 255, 0);
inline const QColor kShadow(255, 0, 0);
inline const QColor kFace(40, 40, 40); // darker than the light colours, as a face is
inline const QColor kText(10, 20, 30);

inline void UseTestPalette()
{
    QPalette p;
    p.setColor(QPalette::Button, kFace);
    p.setColor(QPalette::Light, kHighlight);
    p.setColor(QPalette::Midlight, kLight);
    p.setColor(QPalette::Dark, kShadow);
    p.setColor(QPalette::Shadow, kDarkShadow);
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::Window, QColor(230, 230, 230));
    QGuiApplication::setPalette(p);
}

inline bool IsOuterBlend(QColor c)
{
    const int sum = c.red() + c.blue();
    return c.red() == c.green() && (sum == 255 || sum == 254);
}
inline bool IsInnerBlend(QColor c)
{
    const int sum = c.red() + c.green();
    return c.blue() == 0 && (sum == 255 || sum == 254);
}

// Within one step of truncation of `want` in every channel.
inline bool Near(QColor got, QColor want)
{
    return std::abs(got.red() - want.red()) <= 1 && std::abs(got.green() - want.green()) <= 1 &&
           std::abs(got.blue() - want.blue()) <= 1;
}

template <typename Pred>
PixelSet PixelsWhere(const QImage& image, Pred pred)
{
    PixelSet found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pred(QColor::fromRgb(image.pixel(x, y))))
                found.insert({x, y});
    return found;
}

inline PixelSet Shifted(const PixelSet& pixels, int dx, int dy)
{
    PixelSet out;
    for (auto [x, y] : pixels)
        out.insert({x + dx, y + dy});
    return out;
}

class ButtonWindow {
public:
    ButtonWindow()
    {
        GuiTestApp();
        UseTestPalette();
        window = std::make_unique<QWidget>();
        window->resize(200, 120);
    }

    // A template push button at (x, y) of the given size and caption.
    QPushButton* AddButton(int x, int y, int w, int h, const QString& caption, std::uint32_t styleBits = 0)
    {
        auto* button = new QPushButton(caption, window.get());
        button->setGeometry(x, y, w, h);
        button->setFont(CrispFont());
        SetControlId(button, ++lastId);
        SetStyle(button, styleBits | style::kTabStop | style::kVisible);
        return button;
    }

    // One frame of `control` drawn with the given state and the text colour
    // set to kText, on a face of `background`.
    static QImage Draw(OwnerDrawButton& control, ItemState state, QColor background = QColor(230, 230, 230))
    {
        const PixelRect rect = control.GetClientRect();
        QImage image = BlankImage(rect.Width(), rect.Height(), background);
        DeviceContext dc(image, CrispFont());
        dc.SetTextColor(kText);
        control.DrawItem(DrawItemStruct{dc, rect, state});
        return image;
    }

    std::unique_ptr<QWidget> window;
    int lastId = 1000;
};

// `templateStyle`: the style bits the panel's template gives buttons of this
// kind (its arrow is owner-drawn).
template <typename Button, std::uint32_t templateStyle = 0>
class ShapedButtonTest : public ::testing::Test {
protected:
    ButtonWindow win;
    Button button;

    // Attaches `button` to a template push button at (5, 7).
    QPushButton* Attach(int w, int h, const QString& caption = QString(), std::uint32_t styleBits = 0)
    {
        QPushButton* widget = win.AddButton(5, 7, w, h, caption, styleBits | templateStyle);
        EXPECT_TRUE(button.Attach(widget));
        return widget;
    }
};

} // namespace railvox::test
