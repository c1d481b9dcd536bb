#pragma once
// Small readers of test images: which pixels have a colour, as sets that
// gtest prints readably.

#include <QColor>
#include <QImage>
#include <QPoint>

#include <set>
#include <string>
#include <utility>

#include "platform/ui/Region.h"

namespace railvox::test {

using PixelSet = std::set<std::pair<int, int>>; // (x, y)

inline PixelSet PixelsOf(const QImage& image, QColor colour)
{
    PixelSet found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor::fromRgb(image.pixel(x, y)) == colour)
                found.insert({x, y});
    return found;
}

inline PixelSet PixelsOf(const Region& region, int width, int height)
{
    PixelSet found;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (region.Contains(x, y))
                found.insert({x, y});
    return found;
}

inline QImage BlankImage(int width, int height, QColor fill = Qt::white)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Rows of '#' (in the set) and '.' for failure messages.
inline std::string Picture(const PixelSet& pixels, int width, int height)
{
    std::string out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out += pixels.count({x, y}) ? '#' : '.';
        out += '\n';
    }
    return out;
}

} // namespace railvox::test
