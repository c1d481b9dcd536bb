#pragma once

#include <QPoint>
#include <QRegion>

#include <cmath>
#include <span>

#include "platform/ui/PixelRect.h"

namespace railvox {

// A set of pixels that shapes a control (what is painted and what takes the
// mouse) or clips drawing. A plain value: copying is cheap and there is
// nothing to release by hand.
//
// Pixel rules, all in device pixels:
// - Rectangular (l, t, r, b): columns l..r-1 and rows t..b-1.
// - Elliptic (l, t, r, b): the pixels whose centres (x + 0.5, y + 0.5) lie
//   inside or on the ellipse inscribed in that rectangle. The set is
//   symmetric about both axes of the box; a box narrower or lower than one
//   pixel is empty. DeviceContext::Ellipse fills exactly these pixels.
// - Polygonal, alternate fill: a pixel belongs when its centre lies inside
//   the polygon by the even-odd rule (edges on the left and top included).
class Region {
public:
    Region() = default; // empty
    explicit Region(QRegion pixels) : pixels_(std::move(pixels)) {}

    static Region CreateRectRgn(int left, int top, int right, int bottom);
    static Region CreateRectRgnIndirect(const PixelRect& r)
    {
        return CreateRectRgn(r.left, r.top, r.right, r.bottom);
    }
    static Region CreateEllipticRgn(int left, int top, int right, int bottom);
    static Region CreateEllipticRgnIndirect(const PixelRect& r)
    {
        return CreateEllipticRgn(r.left, r.top, r.right, r.bottom);
    }
    static Region CreatePolygonRgn(std::span<const QPoint> points);

    bool IsEmpty() const { return pixels_.isEmpty(); }
    bool Contains(QPoint p) const { return pixels_.contains(p); }
    bool Contains(int x, int y) const { return Contains(QPoint(x, y)); }
    const QRegion& Pixels() const { return pixels_; }

private:
    QRegion pixels_;
};

// For each row of the box (l, t, r, b), the half-open column span of pixels
// whose centres lie inside the inscribed ellipse. Calls row(y, x0, x1) for
// every non-empty row, top to bottom. Shared by the elliptic region and the
// ellipse drawing so that both cover the same pixels.
template <typename RowFn>
void ForEachEllipseRow(int left, int top, int right, int bottom, RowFn row)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    const double a = (right - left) / 2.0;
    const double b = (bottom - top) / 2.0;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    for (int y = top; y < bottom; ++y) {
        const double dy = (y + 0.5 - cy) / b;
        const double q = 1.0 - dy * dy;
        if (q < 0.0)
            continue;
        const double half = a * std::sqrt(q);
        // Columns whose centre lies within [cx - half, cx + half]; computed
        // from both ends alike so the span is symmetric about cx.
        const int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
        const int x1 = left + right - x0;
        if (x1 > x0)
            row(y, x0, x1);
    }
}

} // namespace railvox
