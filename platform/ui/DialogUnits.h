#pragma once
// Dialog units to pixels, as with an 8-point dialog font of base units 6 by 13
// pixels: x pixels = x units * 6 / 4, y pixels = y units * 13 / 8, each rounded
// as a multiply-and-divide rounds (halves away from zero). Positions and sizes
// are converted one by one, so 50 by 14 units is 75 by 23 pixels and 15 by 14
// units is 23 by 23.
#include <QRect>

#include "resources/templates/DialogTemplate.h"

namespace railvox {

// number * numerator / denominator with a 64-bit product, rounded half away
// from zero; -1 when denominator is 0 or the result does not fit an int.
constexpr int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const long long d = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    const long long p = denominator < 0 ? -product : product;
    const long long q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
    if (q > 2147483647LL || q < -2147483648LL)
        return -1;
    return static_cast<int>(q);
}

struct DialogBaseUnits {
    int x = 6;
    int y = 13;
};

constexpr int DialogUnitsToPixelsX(int units, DialogBaseUnits base = {}) { return MulDiv(units, base.x, 4); }
constexpr int DialogUnitsToPixelsY(int units, DialogBaseUnits base = {}) { return MulDiv(units, base.y, 8); }

inline QRect DialogUnitsToPixels(const DialogUnitRect& r, DialogBaseUnits base = {})
{
    return QRect(DialogUnitsToPixelsX(r.x, base), DialogUnitsToPixelsY(r.y, base),
                 DialogUnitsToPixelsX(r.width, base), DialogUnitsToPixelsY(r.height, base));
}

} // namespace railvox
