#include "platform/ui/Region.h"

#include <QPolygon>

namespace railvox {

Region Region::CreateRectRgn(int left, int top, int right, int bottom)
{
    PixelRect r{left, top, right, bottom};
    if (r.IsEmpty())
        return Region();
    return Region(QRegion(r.ToQRect()));
}

Region Region::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    QRegion pixels;
    ForEachEllipseRow(left, top, right, bottom, [&](int y, int x0, int x1) {
        pixels += QRect(x0, y, x1 - x0, 1);
    });
    return Region(std::move(pixels));
}

Region Region::CreatePolygonRgn(std::span<const QPoint> points)
{
    QPolygon polygon;
    for (QPoint p : points)
        polygon << p;
    return Region(QRegion(polygon, Qt::OddEvenFill));
}

} // namespace railvox
