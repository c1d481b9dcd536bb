#include "controls/RoundButton.h"

#include "controls/CircleDrawing.h"
#include "controls/DrawCaption.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/SystemColours.h"

namespace railvox {

RoundButton::RoundButton() = default;

void RoundButton::PreSubclassWindow()
{
    OwnerDrawButton::PreSubclassWindow();
    ModifyStyle(0, style::kButtonOwnerDraw);

    const PixelRect client = GetClientRect();
    const int w = client.right;
    const int h = client.bottom;
    const int m = h < w ? h : w;
    centre = QPoint(m / 2, m / 2);
    radius = m / 2 - 1;

    SetWindowRgn(nullptr, false);
    region = Region::CreateEllipticRgn(0, 0, m, m);
    SetWindowRgn(&region, true);

    const PixelRect place = GetWindowRectInParent();
    MoveWindow(PixelRect{place.left, place.top, place.left + m, place.top + m}, true);
}

void RoundButton::DrawItem(const DrawItemStruct& item)
{
    DeviceContext& dc = item.dc;
    const ItemState& state = item.itemState;
    const int cx = centre.x();
    const int cy = centre.y();
    const bool focusRings = state.focus && drawFocusCircle;

    dc.SaveDC();

    if (filled) {
        const Brush previous = dc.SelectObject(lit ? litBrush : unlitBrush);
        dc.Ellipse(item.itemRect);
        dc.SelectObject(previous);
    } else {
        dc.FillSolidRect(item.itemRect, GetSysColor(SysColour::BtnFace));
    }

    int r = radius;
    if (focusRings) {
        DrawCircleOutline(dc, cx, cy, r, Qt::black, false);
        r = r - 1;
    }

    if (GetStyle() & style::kButtonFlat) {
        DrawCircleOutline(dc, cx, cy, r, Qt::black, false);
        DrawCircleOutline(dc, cx, cy, r - 1, GetSysColor(SysColour::BtnHighlight), false);
    } else if (state.selected) {
        DrawShadedCircle(dc, cx, cy, r, GetSysColor(SysColour::DkShadow3D), GetSysColor(SysColour::BtnHighlight),
                         kRoundButtonLight);
        DrawShadedCircle(dc, cx, cy, r - 1, GetSysColor(SysColour::BtnShadow), GetSysColor(SysColour::Light3D),
                         kRoundButtonLight);
    } else {
        DrawShadedCircle(dc, cx, cy, r, GetSysColor(SysColour::BtnHighlight), GetSysColor(SysColour::DkShadow3D),
                         kRoundButtonLight);
        DrawShadedCircle(dc, cx, cy, r - 1, GetSysColor(SysColour::Light3D), GetSysColor(SysColour::BtnShadow),
                         kRoundButtonLight);
    }
    r = r - 2;

    const QString caption = GetWindowText();
    if (!caption.isEmpty()) {
        const Region clip = Region::CreateEllipticRgn(cx - r, cy - r, cx + r, cy + r);
        DrawCentredCaption(dc, caption, centre, clip, state);
    }

    if (focusRings)
        DrawCircleOutline(dc, cx, cy, r - 2, Qt::black, true);

    dc.RestoreDC(-1);
}

} // namespace railvox
