#include "controls/ArrowButton.h"

#include <optional>
#include <vector>

#include "controls/DrawCaption.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/SystemColours.h"

namespace railvox {

namespace {

enum class BevelPen { Highlight,
                      Dark,
                      Shadow,
                      Black };

// One stroke of the bevel: a pen, an optional move, then lines in order.
struct Stroke {
    BevelPen pen;
    std::optional<QPoint> from; // none: go on from the current position
    std::vector<QPoint> to;
};

enum class BevelLook { Raised,
                       Pressed,
                       Flat };

// The bevel of a button of side S + 1, c = S / 2 being the column (or row)
// of the tip as the lines see it.
std::vector<Stroke> BevelStrokes(int direction, BevelLook look, int S, int c)
{
    using P = QPoint;
    using enum BevelPen;
    switch (direction) {
    case ArrowButton::kUp:
        switch (look) {
        case BevelLook::Raised:
            return {{Highlight, P(c, 0), {P(0, S - 1)}},
                    {Shadow, {}, {P(S - 1, S - 1), P(c, 0)}},
                    {Dark, P(c + 2, 3), {P(S + 1, S + 1)}},
                    {Dark, P(S - 1, S), {P(1, S)}}};
        case BevelLook::Pressed:
            return {{Highlight, P(0, S), {P(S - 1, S), P(c, 0)}},
                    {Shadow, {}, {P(0, S)}},
                    {Dark, P(c - 1, 4), {P(1, S)}}};
        case BevelLook::Flat:
            return {{Black, P(c, 0), {P(0, S), P(S, S), P(c, 0)}},
                    {Highlight, P(c, 2), {P(2, S - 1), P(S - 2, S - 1), P(c, 2)}}};
        }
        break;
    case ArrowButton::kDown:
        switch (look) {
        case BevelLook::Raised:
            return {{Shadow, P(0, 0), {P(c, S), P(S, 0)}},
                    {Shadow, P(1, 1), {P(c + 1, S)}},
                    {Dark, P(S, 2), {P(c + 1, S + 1)}},
                    {Highlight, P(0, 0), {P(S, 0)}}};
        case BevelLook::Pressed:
            return {{Shadow, P(S, 1), {P(1, 1), P(c, S - 1)}},
                    {Black, P(S - 2, 2), {P(1, 2)}},
                    {Highlight, P(S + 1, 0), {P(c + 1, S + 1)}}};
        case BevelLook::Flat:
            return {{Black, P(c, S), {P(0, 0), P(S, 0), P(c, S)}},
                    {Highlight, P(c, S - 2), {P(2, 1), P(S - 2, 1), P(c, S - 2)}}};
        }
        break;
    case ArrowButton::kLeft:
        switch (look) {
        case BevelLook::Raised:
            return {{Shadow, P(S - 1, 0), {P(S - 1, S - 1), P(0, c)}},
                    {Shadow, P(1, c + 1), {P(6, c + 4)}},
                    {Dark, P(S, 1), {P(S, S), P(2, c + 2)}},
                    {Highlight, P(0, c), {P(S, 0)}}};
        case BevelLook::Pressed:
            return {{Shadow, P(S, 0), {P(0, c)}},
                    {Dark, P(S, 1), {P(2, c)}},
                    {Highlight, P(S, 0), {P(S, S), P(0, c)}}};
        case BevelLook::Flat:
            return {{Black, P(S, 0), {P(0, c), P(S, S), P(S, 0)}},
                    {Highlight, P(S - 1, 2), {P(3, c), P(S - 1, S - 2), P(S - 1, 2)}}};
        }
        break;
    case ArrowButton::kRight:
        switch (look) {
        case BevelLook::Raised:
            return {{Shadow, P(0, S), {P(S, c)}},
                    {Dark, P(0, S + 1), {P(S, c + 1)}},
                    {Highlight, P(0, S), {P(0, 0), P(S, c)}}};
        case BevelLook::Pressed:
            return {{Shadow, P(0, S), {P(0, 0), P(S, c)}},
                    {Dark, P(1, S - 2), {P(1, 1)}},
                    {Dark, P(S - 3, c), {P(0, 1)}},
                    {Highlight, P(0, S), {P(S, c)}}};
        case BevelLook::Flat:
            return {{Black, P(0, 0), {P(S, c), P(0, S), P(0, 0)}},
                    {Highlight, P(1, 2), {P(S - 2, c), P(1, S - 2), P(1, 2)}}};
        }
        break;
    }
    return {};
}

int T(double v)
{
    return static_cast<int>(v);
}

} // namespace

ArrowButton::ArrowButton() = default;

void ArrowButton::PreSubclassWindow()
{
    Shape();
}

void ArrowButton::SetArrowDirection(int d)
{
    direction = d;
    Shape();
}

void ArrowButton::Shape()
{
    OwnerDrawButton::PreSubclassWindow();

    const PixelRect client = GetClientRect();
    const int w = client.right;
    const int h = client.bottom;
    int m = h < w ? h : w;
    m = m - (m % 2);
    // 0.8 as the single-precision constant it is in the shape's definition.
    const int k = static_cast<int>(m * static_cast<double>(0.8f));

    SetWindowSize(m, m);

    QPoint p0, p1, p2, p3;
    switch (direction) {
    case kUp:
        p0 = QPoint(m, m), p1 = QPoint(m / 2, 0), p2 = QPoint(0, m), p3 = QPoint(m / 2, k);
        break;
    case kDown:
        p0 = QPoint(0, 0), p1 = QPoint(m / 2, m), p2 = QPoint(m, 0), p3 = QPoint(m / 2, m - k);
        break;
    case kLeft:
        p0 = QPoint(m, 0), p1 = QPoint(0, m / 2), p2 = QPoint(m, m), p3 = QPoint(k, m / 2);
        break;
    default:
        p0 = QPoint(0, m), p1 = QPoint(m, m / 2), p2 = QPoint(0, 0), p3 = QPoint(m - k, m / 2);
        break;
    }
    arrowPoints = {p0, p1, p2, p3};
    if (direction == kUp)
        notchPoints = {QPoint(m, m - 1), QPoint(0, m - 1), p3};
    else
        notchPoints = {p0, p2, p3};

    SetWindowRgn(nullptr, false);
    const std::array<QPoint, 3> triangle{p0, p1, p2};
    region = Region::CreatePolygonRgn(triangle);
    SetWindowRgn(&region, true);

    ModifyStyle(0, style::kButtonOwnerDraw);
}

void ArrowButton::DrawBevel(DeviceContext& dc, const ItemState& state, int m)
{
    const int S = m - 1;
    const int c = S / 2;
    const BevelLook look = (GetStyle() & style::kButtonFlat) ? BevelLook::Flat
                           : state.selected                  ? BevelLook::Pressed
                                                             : BevelLook::Raised;
    const auto penOf = [](BevelPen pen) {
        switch (pen) {
        case BevelPen::Highlight: return Pen::Solid(GetSysColor(SysColour::BtnHighlight));
        case BevelPen::Dark: return Pen::Solid(GetSysColor(SysColour::DkShadow3D));
        case BevelPen::Shadow: return Pen::Solid(GetSysColor(SysColour::BtnShadow));
        case BevelPen::Black: return Pen::Solid(Qt::black);
        }
        return Pen::Solid(Qt::black);
    };
    for (const Stroke& stroke : BevelStrokes(direction, look, S, c)) {
        dc.SelectObject(penOf(stroke.pen));
        if (stroke.from)
            dc.MoveTo(*stroke.from);
        for (QPoint p : stroke.to)
            dc.LineTo(p);
    }
}

void ArrowButton::DrawArrowCaption(DeviceContext& dc, const ItemState& state, int m)
{
    const QString caption = GetWindowText();
    if (caption.isEmpty())
        return;
    const QSize extent = dc.GetTextExtentPoint32(caption);
    const double S = m - 1;
    const double tw = extent.width();
    const double th = extent.height();
    dc.SetBkMode(BkMode::Transparent);

    constexpr double kSlope = 0.5714285714285714;
    int x = 0;
    int y = 0;
    PixelRect clip;
    switch (direction) {
    case kUp: {
        x = T(0.5 * S - 0.5 * tw);
        y = T(S) - T(0.2 * S + th);
        const int L = T((0.2 * S + th) * kSlope);
        clip = PixelRect{L, y, T(S) - L, T(S) - 2};
        break;
    }
    case kDown: {
        x = T(0.5 * S - 0.5 * tw);
        y = T(0.2 * S);
        const int L = T((th + 0.2 * S) * kSlope);
        clip = PixelRect{L, y, T(S) - L, y + T(th) + 2};
        break;
    }
    case kLeft:
        x = T(0.5 * S - 0.5 * tw + 0.125 * S);
        y = T(0.5 * S - 0.5 * th);
        clip = PixelRect{4 + T(0.875 * th), y, T(S) - 4, T(0.5 * (th + S))};
        break;
    default:
        x = T(0.5 * S - 0.5 * tw - 0.125 * S);
        y = T(0.5 * S - 0.5 * th);
        clip = PixelRect{4, y, T(S) - 4 - T(0.875 * th), T(0.5 * (th + S))};
        break;
    }
    const Region clipRegion = Region::CreateRectRgnIndirect(clip);
    dc.SelectClipRgn(&clipRegion);
    DrawCaptionText(dc, caption, QPoint(x, y), extent, state);
}

void ArrowButton::DrawItem(const DrawItemStruct& item)
{
    DeviceContext& dc = item.dc;
    const int m = item.itemRect.right < item.itemRect.bottom ? item.itemRect.right : item.itemRect.bottom;
    dc.SaveDC();

    const Brush notchBrush = Brush::Solid(QColor(255, 128, 255));
    const Brush arrowBrush = Brush::Solid(QColor(255, 0, 255));
    const Brush previous = dc.SelectObject(notchBrush);
    dc.Polygon(notchPoints);
    dc.SelectObject(arrowBrush);
    dc.Polygon(arrowPoints);
    dc.SelectObject(previous);

    DrawBevel(dc, item.itemState, m);
    DrawArrowCaption(dc, item.itemState, m);

    dc.RestoreDC(-1);
}

} // namespace railvox
