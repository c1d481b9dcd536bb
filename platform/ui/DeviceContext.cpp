#include "platform/ui/DeviceContext.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/ui/SystemColours.h"

namespace railvox {

namespace {

struct Span {
    int x0 = 0;
    int x1 = 0; // exclusive; x0 == x1 is an empty row
    bool Has(int x) const { return x >= x0 && x < x1; }
};

// The rows of an ellipse's pixel set, indexed from its box's top.
std::vector<Span> EllipseSpans(int left, int top, int right, int bottom)
{
    std::vector<Span> rows(bottom > top ? static_cast<std::size_t>(bottom - top) : 0);
    ForEachEllipseRow(left, top, right, bottom,
                      [&](int y, int x0, int x1) { rows[static_cast<std::size_t>(y - top)] = Span{x0, x1}; });
    return rows;
}

// Calls fn(x, y, onOutline) for every pixel of the ellipse's set.
template <typename Fn>
void ForEachEllipsePixel(int left, int top, int right, int bottom, Fn fn)
{
    const std::vector<Span> rows = EllipseSpans(left, top, right, bottom);
    const auto rowAt = [&](std::ptrdiff_t i) {
        return (i < 0 || i >= static_cast<std::ptrdiff_t>(rows.size())) ? Span{} : rows[static_cast<std::size_t>(i)];
    };
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(rows.size()); ++i) {
        const Span row = rows[static_cast<std::size_t>(i)];
        const Span above = rowAt(i - 1);
        const Span below = rowAt(i + 1);
        const int y = top + static_cast<int>(i);
        for (int x = row.x0; x < row.x1; ++x) {
            const bool outline = x == row.x0 || x == row.x1 - 1 || !above.Has(x) || !below.Has(x);
            fn(x, y, outline);
        }
    }
}

// Angle of a direction on the screen (y downward), counter-clockwise from
// the positive x axis, in [0, 2 pi).
double ScreenAngle(double dx, double dy)
{
    double a = std::atan2(-dy, dx);
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    return a;
}

} // namespace

DeviceContext::DeviceContext(QImage& target, QFont font) : image_(target)
{
    state_.font = std::move(font);
}

int DeviceContext::SaveDC()
{
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int savedDC)
{
    if (saved_.empty())
        return false;
    if (savedDC < 0) {
        const auto back = static_cast<std::size_t>(-static_cast<long>(savedDC));
        if (back > saved_.size())
            return false;
        savedDC = static_cast<int>(saved_.size() - back + 1);
    }
    if (savedDC < 1 || savedDC > static_cast<int>(saved_.size()))
        return false;
    state_ = saved_[static_cast<std::size_t>(savedDC - 1)];
    saved_.resize(static_cast<std::size_t>(savedDC - 1));
    return true;
}

Pen DeviceContext::SelectObject(const Pen& pen)
{
    return std::exchange(state_.pen, pen);
}

Brush DeviceContext::SelectObject(const Brush& brush)
{
    return std::exchange(state_.brush, brush);
}

QFont DeviceContext::SelectObject(const QFont& font)
{
    return std::exchange(state_.font, font);
}

bool DeviceContext::Visible(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return false;
    return !state_.clip || state_.clip->Contains(x, y);
}

void DeviceContext::Plot(int x, int y, QColor colour)
{
    if (Visible(x, y))
        image_.setPixel(x, y, colour.rgb());
}

bool DeviceContext::SetPixelV(int x, int y, QColor colour)
{
    if (!Visible(x, y))
        return false;
    image_.setPixel(x, y, colour.rgb());
    return true;
}

QColor DeviceContext::GetPixel(int x, int y) const
{
    if (!Visible(x, y))
        return QColor();
    return QColor::fromRgb(image_.pixel(x, y));
}

void DeviceContext::FillSpan(int y, int x0, int x1, QColor colour)
{
    for (int x = x0; x < x1; ++x)
        Plot(x, y, colour);
}

void DeviceContext::FillSolidRect(const PixelRect& r, QColor colour)
{
    for (int y = r.top; y < r.bottom; ++y)
        FillSpan(y, r.left, r.right, colour);
}

void DeviceContext::FillRect(const PixelRect& r, const Brush& brush)
{
    if (!brush.IsNull())
        FillSolidRect(r, brush.colour);
}

void DeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    const Pen pen = state_.pen;
    const Brush brush = state_.brush;
    ForEachEllipsePixel(left, top, right, bottom, [&](int x, int y, bool outline) {
        if (outline && !pen.IsNull())
            Plot(x, y, pen.colour);
        else if (!brush.IsNull())
            Plot(x, y, brush.colour);
    });
}

void DeviceContext::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (state_.pen.IsNull())
        return;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double start = ScreenAngle(xStart - cx, yStart - cy);
    double sweep = ScreenAngle(xEnd - cx, yEnd - cy) - start;
    if (sweep <= 0.0)
        sweep += 2.0 * std::numbers::pi;
    constexpr double slack = 1e-9;
    const QColor colour = state_.pen.colour;
    ForEachEllipsePixel(left, top, right, bottom, [&](int x, int y, bool outline) {
        if (!outline)
            return;
        double a = ScreenAngle(x + 0.5 - cx, y + 0.5 - cy) - start;
        if (a < 0.0)
            a += 2.0 * std::numbers::pi;
        if (a <= sweep + slack || a >= 2.0 * std::numbers::pi - slack)
            Plot(x, y, colour);
    });
}

void DeviceContext::Polygon(std::span<const QPoint> points)
{
    if (points.empty())
        return;
    if (!state_.brush.IsNull()) {
        const QColor colour = state_.brush.colour;
        const Region inside = Region::CreatePolygonRgn(points);
        for (const QRect& r : inside.Pixels())
            FillSolidRect(PixelRect::FromQRect(r), colour);
    }
    if (!state_.pen.IsNull()) {
        for (std::size_t i = 0; i < points.size(); ++i)
            Line(points[i], points[(i + 1) % points.size()], state_.pen.colour);
        if (points.size() == 1)
            Plot(points[0].x(), points[0].y(), state_.pen.colour);
    }
}

QPoint DeviceContext::MoveTo(int x, int y)
{
    return std::exchange(state_.position, QPoint(x, y));
}

void DeviceContext::LineTo(int x, int y)
{
    if (!state_.pen.IsNull())
        Line(state_.position, QPoint(x, y), state_.pen.colour);
    state_.position = QPoint(x, y);
}

// Bresenham's walk from `from` towards `to`, leaving out `to` itself.
void DeviceContext::Line(QPoint from, QPoint to, QColor colour)
{
    int x = from.x();
    int y = from.y();
    const int dx = std::abs(to.x() - x);
    const int dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (x != to.x() || y != to.y()) {
        Plot(x, y, colour);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void DeviceContext::SelectClipRgn(const Region* region)
{
    if (region)
        state_.clip = *region;
    else
        state_.clip.reset();
}

QSize DeviceContext::GetTextExtentPoint32(const QString& text) const
{
    const QFontMetrics metrics(state_.font, &image_);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

QColor DeviceContext::SetTextColor(QColor colour)
{
    return std::exchange(state_.textColour, colour);
}

QColor DeviceContext::SetBkColor(QColor colour)
{
    return std::exchange(state_.bkColour, colour);
}

BkMode DeviceContext::SetBkMode(BkMode mode)
{
    return std::exchange(state_.bkMode, mode);
}

void DeviceContext::DrawTextAt(int x, int y, const QString& text, QColor colour, bool prefix)
{
    QPainter painter(&image_);
    if (state_.clip)
        painter.setClipRegion(state_.clip->Pixels());
    painter.setFont(state_.font);
    painter.setPen(colour);
    const QFontMetrics metrics(state_.font, &image_);
    if (prefix) {
        const QRect cell(x, y, image_.width() + std::abs(x), metrics.height());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    } else {
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    }
}

void DeviceContext::TextOut(int x, int y, const QString& text)
{
    if (state_.bkMode == BkMode::Opaque) {
        const QSize extent = GetTextExtentPoint32(text);
        FillSolidRect(PixelRect{x, y, x + extent.width(), y + extent.height()}, state_.bkColour);
    }
    DrawTextAt(x, y, text, state_.textColour, false);
}

void DeviceContext::DrawState(const QString& text, int x, int y, int w, int h, DrawStateStyle style)
{
    // The text is confined to its box (a zero size means the text's extent),
    // as with the platform call; for the embossed copy the box moves along.
    const QSize extent = GetTextExtentPoint32(QString(text).remove(QLatin1Char('&')));
    const int width = w > 0 ? w : extent.width();
    const int height = h > 0 ? h : extent.height();
    const std::optional<Region> outerClip = state_.clip;
    const auto drawIn = [&](int dx, int dy, QColor colour) {
        QRegion box(QRect(x + dx, y + dy, width, height));
        if (outerClip)
            box &= outerClip->Pixels();
        state_.clip = Region(box);
        DrawTextAt(x + dx, y + dy, text, colour, true);
    };
    if (style == DrawStateStyle::Disabled) {
        drawIn(1, 1, GetSysColor(SysColour::BtnHighlight));
        drawIn(0, 0, GetSysColor(SysColour::BtnShadow));
    } else {
        drawIn(0, 0, state_.textColour);
    }
    state_.clip = outerClip;
}

void DeviceContext::BitBlt(int x, int y, const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int py = 0; py < rgb.height(); ++py)
        for (int px = 0; px < rgb.width(); ++px)
            Plot(x + px, y + py, QColor::fromRgb(rgb.pixel(px, py)));
}

} // namespace railvox
