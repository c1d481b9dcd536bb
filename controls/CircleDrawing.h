#pragma once
// The pixel-by-pixel circle drawing shared by the round and the pill button:
// a colour blended by the direction of a pixel from the centre (light from
// one side, shadow on the other) and circles set one pixel at a time.
//
// All positions are client pixels of the device context; angles are radians
// measured with y growing downward, so angle -K points up and left when K is
// between pi/2 and pi.

#include <QColor>

namespace railvox {

class DeviceContext;

// Light directions of the two buttons.
inline constexpr double kRoundButtonLight = 2.356;
inline constexpr double kPillButtonLight = 1.88;

// The colour at `angle`: fully `a` at angle -k, fully `b` opposite it,
// blended by (cos t + 1) / 2 in between. Channels are truncated.
QColor ColourAtAngle(double angle, QColor a, QColor b, double k);

// A midpoint circle of radius r around (cx, cy), walked over one octant and
// mirrored eight ways. `dotted` plots every second step, starting with the
// first.
void DrawCircleOutline(DeviceContext& dc, int cx, int cy, int r, QColor colour, bool dotted);

// The same circle with every pixel coloured ColourAtAngle of its direction.
void DrawShadedCircle(DeviceContext& dc, int cx, int cy, int r, QColor a, QColor b, double k);

enum class CircleSide { Left,
                        Right };

// One half of DrawShadedCircle: the four octants on the given side.
void DrawShadedHalfCircle(DeviceContext& dc, int cx, int cy, int r, QColor a, QColor b, double k, CircleSide side);

} // namespace railvox
