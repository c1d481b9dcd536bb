#include "controls/CircleDrawing.h"

#include <cmath>

#include "platform/ui/DeviceContext.h"

namespace railvox {

namespace {

// The angle constants of the octant mirroring, as the shading tables are
// written; they are not std::numbers::pi on purpose.
constexpr double kQuarter = 1.570796327;
constexpr double kHalf = 3.141592654;

int Blend(int b, int a, double c)
{
    return static_cast<int>((1.0 - c) * b + c * a);
}

// Steps the midpoint walk of one octant (x from r down, y from 0 up) and
// calls step(x, y) for each point, while y <= x.
template <typename Step>
void WalkOctant(int r, Step step)
{
    int x = r;
    int y = 0;
    int e = -r;
    while (y <= x) {
        step(x, y);
        e = e + 2 * y + 1;
        y = y + 1;
        if (e >= 0) {
            x = x - 1;
            e = e - 2 * x;
        }
    }
}

} // namespace

QColor ColourAtAngle(double angle, QColor a, QColor b, double k)
{
    // The wrap uses 3.1415 and 6.293, not pi and 2 pi: the shading of the
    // rims is defined with these values.
    double t = -k - angle;
    if (t < -3.1415)
        t = t + 6.293;
    else if (t > 3.1415)
        t = 6.293 - t;
    const double c = (std::cos(t) + 1.0) * 0.5;
    return QColor(Blend(b.red(), a.red(), c), Blend(b.green(), a.green(), c), Blend(b.blue(), a.blue(), c));
}

void DrawCircleOutline(DeviceContext& dc, int cx, int cy, int r, QColor colour, bool dotted)
{
    bool plotting = true;
    WalkOctant(r, [&](int x, int y) {
        if (plotting) {
            dc.SetPixelV(cx + x, cy + y, colour);
            dc.SetPixelV(cx + x, cy - y, colour);
            dc.SetPixelV(cx + y, cy + x, colour);
            dc.SetPixelV(cx + y, cy - x, colour);
            dc.SetPixelV(cx - y, cy + x, colour);
            dc.SetPixelV(cx - y, cy - x, colour);
            dc.SetPixelV(cx - x, cy + y, colour);
            dc.SetPixelV(cx - x, cy - y, colour);
        }
        if (dotted)
            plotting = !plotting;
    });
}

void DrawShadedCircle(DeviceContext& dc, int cx, int cy, int r, QColor a, QColor b, double k)
{
    WalkOctant(r, [&](int x, int y) {
        const double theta = std::atan2(y, x);
        dc.SetPixelV(cx + x, cy + y, ColourAtAngle(theta, a, b, k));
        dc.SetPixelV(cx + y, cy + x, ColourAtAngle(kQuarter - theta, a, b, k));
        dc.SetPixelV(cx - y, cy + x, ColourAtAngle(theta + kQuarter, a, b, k));
        dc.SetPixelV(cx - x, cy + y, ColourAtAngle(kHalf - theta, a, b, k));
        dc.SetPixelV(cx - x, cy - y, ColourAtAngle(theta - kHalf, a, b, k));
        dc.SetPixelV(cx - y, cy - x, ColourAtAngle(-kQuarter - theta, a, b, k));
        dc.SetPixelV(cx + y, cy - x, ColourAtAngle(theta - kQuarter, a, b, k));
        dc.SetPixelV(cx + x, cy - y, ColourAtAngle(-theta, a, b, k));
    });
}

void DrawShadedHalfCircle(DeviceContext& dc, int cx, int cy, int r, QColor a, QColor b, double k, CircleSide side)
{
    WalkOctant(r, [&](int x, int y) {
        const double theta = std::atan2(y, x);
        if (side == CircleSide::Right) {
            dc.SetPixelV(cx + x, cy + y, ColourAtAngle(theta, a, b, k));
            dc.SetPixelV(cx + y, cy + x, ColourAtAngle(kQuarter - theta, a, b, k));
            dc.SetPixelV(cx + y, cy - x, ColourAtAngle(theta - kQuarter, a, b, k));
            dc.SetPixelV(cx + x, cy - y, ColourAtAngle(-theta, a, b, k));
        } else {
            dc.SetPixelV(cx - y, cy + x, ColourAtAngle(theta + kQuarter, a, b, k));
            dc.SetPixelV(cx - x, cy + y, ColourAtAngle(kHalf - theta, a, b, k));
            dc.SetPixelV(cx - x, cy - y, ColourAtAngle(theta - kHalf, a, b, k));
            dc.SetPixelV(cx - y, cy - x, ColourAtAngle(-kQuarter - theta, a, b, k));
        }
    });
}

} // namespace railvox
