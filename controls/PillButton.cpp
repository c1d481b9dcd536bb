#include "controls/PillButton.h"

#include "controls/CircleDrawing.h"
#include "controls/DrawCaption.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/SystemColours.h"

namespace railvox {

PillButton::PillButton() = default;

Region PillButton::CapsuleRegion(int width, int height)
{
    // Round ends of the control's height joined by its middle: the whole rim
    // lies inside, where an ellipse over the rectangle would cut off its
    // straight edges and the ends' tops and bottoms.
    const QRegion left = Region::CreateEllipticRgn(0, 0, height, height).Pixels();
    const QRegion right = Region::CreateEllipticRgn(width - height, 0, width, height).Pixels();
    const QRegion middle = Region::CreateRectRgn(height / 2, 0, width - height / 2, height).Pixels();
    return Region(left + middle + right);
}

void PillButton::PreSubclassWindow()
{
    OwnerDrawButton::PreSubclassWindow();
    ModifyStyle(0, style::kButtonOwnerDraw);

    PixelRect rect = GetClientRect();
    stretched = rect.right > rect.bottom;
    if (!stretched)
        rect.bottom = rect.right;
    const int R = rect.right;
    const int B = rect.bottom;

    centre = QPoint(R / 2, B / 2);
    radius = B / 2 - 1;
    leftCentre = QPoint(radius, B / 2);
    rightCentre = QPoint(R - radius - 1, B / 2);

    SetWindowRgn(nullptr, false);
    region = stretched ? CapsuleRegion(R, B) : Region::CreateEllipticRgn(0, 0, R, B);
    SetWindowRgn(&region, true);

    if (!stretched) {
        const PixelRect place = GetWindowRectInParent();
        MoveWindow(PixelRect{place.left, place.top, place.left + R, place.top + B}, true);
    }
}

// The flat capsule: dark outer and light inner edges, each an arc pair and
// two straight lines.
void PillButton::DrawFlatCapsule(DeviceContext& dc, int r)
{
    const QPoint lc = leftCentre;
    const QPoint rc = rightCentre;
    PixelRect leftBox{0, 0, 2 * r, 2 * r};
    PixelRect rightBox{rc.x() - r, 0, rc.x() + r, 2 * r};

    dc.SelectObject(Pen::Solid(GetSysColor(SysColour::DkShadow3D)));
    dc.Arc(leftBox, QPoint(lc.x(), 0), QPoint(lc.x(), 2 * r));
    dc.Arc(rightBox, QPoint(rc.x(), 2 * r), QPoint(rc.x(), 0));
    dc.MoveTo(lc.x(), 0);
    dc.LineTo(rc.x(), 0);
    dc.MoveTo(lc.x(), 2 * r - 1);
    dc.LineTo(rc.x(), 2 * r - 1);

    r = r - 1;
    leftBox.InflateRect(-1, -1);
    rightBox.InflateRect(-1, -1);

    dc.SelectObject(Pen::Solid(GetSysColor(SysColour::BtnHighlight)));
    dc.Arc(leftBox, QPoint(lc.x(), 1), QPoint(lc.x(), 2 * r));
    dc.Arc(rightBox, QPoint(rc.x(), 2 * r), QPoint(rc.x(), 0));
    dc.MoveTo(lc.x(), 1);
    dc.LineTo(rc.x(), 1);
    dc.MoveTo(lc.x(), 2 * r);
    dc.LineTo(rc.x(), 2 * r);
}

// Four shaded half circles, raised or pressed, and for a capsule the straight
// edges between them: an outer ring from the shadow colour on the lit side to
// the dark shadow opposite, so that the button's edge shows on a face of the
// window's colour, and an inner ring light above and dark below (raised) or
// the other way round (pressed).
void PillButton::DrawShadedRim(DeviceContext& dc, int r, bool pressed)
{
    const QPoint lc = leftCentre;
    const QPoint rc = rightCentre;
    const QColor highlight = GetSysColor(SysColour::BtnHighlight);
    const QColor shadow = GetSysColor(SysColour::BtnShadow);
    const QColor dark = GetSysColor(SysColour::DkShadow3D);
    const QColor outerA = pressed ? dark : shadow;
    const QColor outerB = pressed ? shadow : dark;
    const QColor innerA = pressed ? shadow : highlight;
    const QColor innerB = pressed ? highlight : shadow;

    DrawShadedHalfCircle(dc, lc.x(), lc.y(), r, outerA, outerB, kPillButtonLight, CircleSide::Left);
    DrawShadedHalfCircle(dc, rc.x(), rc.y(), r, outerA, outerB, kPillButtonLight, CircleSide::Right);
    DrawShadedHalfCircle(dc, lc.x(), lc.y(), r - 1, innerA, innerB, kPillButtonLight, CircleSide::Left);
    DrawShadedHalfCircle(dc, rc.x(), rc.y(), r - 1, innerA, innerB, kPillButtonLight, CircleSide::Right);
    if (!stretched)
        return;

    // Each edge continues the colour the half circle has at its end.
    for (int y : {lc.y() - r, lc.y() - r + 1, lc.y() + r, lc.y() + r - 1}) {
        dc.SelectObject(Pen::Solid(dc.GetPixel(lc.x(), y)));
        dc.MoveTo(lc.x(), y);
        dc.LineTo(rc.x(), y);
    }
}

// A dotted outline `inset` pixels inside the outer ring: half circles at both
// ends joined by straight lines.
void PillButton::DrawFocusCapsule(DeviceContext& dc, int r, QColor colour)
{
    const QPoint lc = leftCentre;
    const QPoint rc = rightCentre;
    const Region left = Region::CreateRectRgn(0, 0, lc.x() + 1, lc.y() + r + 1);
    dc.SelectClipRgn(&left);
    DrawCircleOutline(dc, lc.x(), lc.y(), r, colour, true);
    const Region right = Region::CreateRectRgn(rc.x(), 0, rc.x() + r + 1, rc.y() + r + 1);
    dc.SelectClipRgn(&right);
    DrawCircleOutline(dc, rc.x(), rc.y(), r, colour, true);
    dc.SelectClipRgn(nullptr);
    for (int x = lc.x() + 2; x < rc.x(); x += 2) {
        dc.SetPixelV(x, lc.y() - r, colour);
        dc.SetPixelV(x, lc.y() + r, colour);
    }
}

void PillButton::DrawItem(const DrawItemStruct& item)
{
    DeviceContext& dc = item.dc;
    const ItemState& state = item.itemState;
    const QPoint c = centre;
    const bool focusRings = state.focus && drawFocusCircle && !stretched;
    const bool sunken = state.selected || engaged;

    dc.SaveDC();
    const QColor face = GetSysColor(SysColour::BtnFace);
    dc.FillSolidRect(item.itemRect, face);
    if (engaged) {
        const QColor tint = GetSysColor(SysColour::Highlight);
        const auto mix = [](int a, int b) { return (2 * a + b) / 3; };
        const Region shape = Region::CreateEllipticRgn(0, 0, item.itemRect.right, item.itemRect.bottom);
        dc.SelectClipRgn(&shape);
        dc.FillSolidRect(item.itemRect, QColor(mix(face.red(), tint.red()), mix(face.green(), tint.green()),
                                               mix(face.blue(), tint.blue())));
        dc.SelectClipRgn(nullptr);
    }

    int r = radius;
    if (focusRings) {
        DrawCircleOutline(dc, c.x(), c.y(), r, Qt::black, false);
        r = r - 1;
    }

    const Pen previousPen = dc.CurrentPen();
    if (GetStyle() & style::kButtonFlat) {
        if (stretched) {
            DrawFlatCapsule(dc, r);
            r = r - 1;
        } else {
            DrawCircleOutline(dc, c.x(), c.y(), r, GetSysColor(SysColour::DkShadow3D), false);
            DrawCircleOutline(dc, c.x(), c.y(), r - 1, GetSysColor(SysColour::BtnHighlight), false);
            r = r - 2;
        }
    } else {
        DrawShadedRim(dc, r, sunken);
    }
    dc.SelectObject(previousPen);

    const QString caption = GetWindowText();
    if (!caption.isEmpty()) {
        const Region clip = stretched
                                ? Region::CreateRectRgn(leftCentre.x() - r / 2, c.y() - r, rightCentre.x() + r / 2, c.y() + r)
                                : Region::CreateEllipticRgn(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
        const QColor old = dc.SetTextColor(GetSysColor(SysColour::BtnText));
        DrawCentredCaption(dc, caption, c, clip, state);
        dc.SetTextColor(old);
    }

    if (focusRings)
        DrawCircleOutline(dc, c.x(), c.y(), r - 2, Qt::black, true);
    else if (state.focus && stretched)
        DrawFocusCapsule(dc, r - 3, GetSysColor(SysColour::BtnText));

    dc.RestoreDC(-1);
}

} // namespace railvox
