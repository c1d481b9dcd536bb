#pragma once

#include <QRect>

namespace railvox {

// A rectangle in device pixels given by its four edges, as the drawing code
// of the controls states them: left and top lie inside, right and bottom lie
// just outside, so (0, 0, 22, 22) covers columns and rows 0 to 21.
// QRect's right() and bottom() are inclusive; keep the two apart with
// ToQRect() and FromQRect().
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }

    // Grows (or, with negative amounts, shrinks) every side.
    constexpr void InflateRect(int dx, int dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }

    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static PixelRect FromQRect(const QRect& r)
    {
        return PixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

} // namespace railvox
