#include "diagnostics/TrackPlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace railvox {

namespace {

constexpr double kSecondNs = 1e9;

// The smallest of 10, 20, 50, 100, 200, ... packets a second at or above `peak`.
int ScaleTop(int peak)
{
    int top = 10;
    for (int step = 0; top < peak; ++step)
        top = top * (step % 3 == 1 ? 5 : 2) / (step % 3 == 1 ? 2 : 1);
    return top;
}

} // namespace

TrackPlot::TrackPlot(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Packets per second and line share, last two minutes"));
}

void TrackPlot::SetData(PlotData data)
{
    data_ = std::move(data);
    update();
}

QColor TrackPlot::KindColour(PlotKind kind)
{
    switch (kind) {
    case PlotKind::Speed: return {0x1f, 0x4e, 0xb4};
    case PlotKind::Functions: return {0x1b, 0x8a, 0x3c};
    case PlotKind::Accessories: return {0xd9, 0x7a, 0x00};
    case PlotKind::Idle: return {0x70, 0x70, 0x70};
    case PlotKind::Other: return {0x8e, 0x3c, 0xb0};
    }
    return Qt::black;
}

const char* TrackPlot::KindName(PlotKind kind)
{
    switch (kind) {
    case PlotKind::Speed: return "speed";
    case PlotKind::Functions: return "functions";
    case PlotKind::Accessories: return "accessories";
    case PlotKind::Idle: return "idle";
    case PlotKind::Other: return "other";
    }
    return "";
}

void TrackPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    const QRect area(metrics.horizontalAdvance(QStringLiteral("0000")) + 6, line + 6,
                     width() - metrics.horizontalAdvance(QStringLiteral("100 %")) - 16 -
                         metrics.horizontalAdvance(QStringLiteral("0000")),
                     height() - 2 * line - 12);
    if (area.width() < 20 || area.height() < 20)
        return;

    const double span = static_cast<double>(data_.toNs - data_.fromNs);
    auto xOf = [&](double ns) {
        return area.left() + (span > 0 ? (ns - static_cast<double>(data_.fromNs)) / span : 0) * area.width();
    };
    int peak = 0;
    for (const PlotSecond& s : data_.seconds)
        for (int count : s.packets)
            peak = std::max(peak, count);
    const int top = ScaleTop(peak);

    // Share of line time carrying signal, behind everything.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor shareColour(0xc8, 0xdc, 0xf5);
    for (const PlotSecond& s : data_.seconds) {
        const double share = std::clamp(static_cast<double>(s.busyNs) / kSecondNs, 0.0, 1.0);
        const double x0 = std::max(xOf(static_cast<double>(s.second) * kSecondNs), double(area.left()));
        const double x1 = std::min(xOf(static_cast<double>(s.second + 1) * kSecondNs), double(area.right()));
        const double h = share * area.height();
        painter.fillRect(QRectF(x0, area.bottom() - h, x1 - x0, h), shareColour);
    }

    // Grid and scales.
    painter.setPen(QColor(0xd8, 0xd8, 0xd8));
    for (int i = 1; i < 4; ++i) {
        const int y = area.bottom() - area.height() * i / 4;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    for (int seconds = 30; seconds < 120; seconds += 30) {
        const int x = static_cast<int>(xOf(static_cast<double>(data_.toNs) - seconds * kSecondNs));
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    painter.setPen(palette().text().color());
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(QRect(0, area.top() - line / 2, area.left() - 4, line), Qt::AlignRight, QString::number(top));
    painter.drawText(QRect(0, area.bottom() - line / 2, area.left() - 4, line), Qt::AlignRight, QStringLiteral("0"));
    const int right = area.right() + 4;
    painter.drawText(QRect(right, area.top() - line / 2, width() - right, line), Qt::AlignLeft, QStringLiteral("100 %"));
    painter.drawText(QRect(right, area.bottom() - line / 2, width() - right, line), Qt::AlignLeft, QStringLiteral("0 %"));
    const int labels = area.bottom() + 3;
    painter.drawText(QRect(area.left(), labels, area.width(), line), Qt::AlignLeft, QStringLiteral("-2 min"));
    painter.drawText(QRect(area.left(), labels, area.width(), line), Qt::AlignHCenter, QStringLiteral("-1 min"));
    painter.drawText(QRect(area.left(), labels, area.width(), line), Qt::AlignRight, QStringLiteral("now"));

    // Packets per second by kind, one point per second at its middle.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int k = 0; k < kPlotKinds; ++k) {
        QPainterPath path;
        bool started = false;
        std::int64_t previous = 0;
        for (const PlotSecond& s : data_.seconds) {
            const QPointF point(std::clamp(xOf((static_cast<double>(s.second) + 0.5) * kSecondNs), double(area.left()),
                                           double(area.right())),
                                area.bottom() - static_cast<double>(s.packets[static_cast<std::size_t>(k)]) / top *
                                                    area.height());
            // A second without any signal breaks the line.
            if (!started || s.second != previous + 1)
                path.moveTo(point);
            else
                path.lineTo(point);
            started = true;
            previous = s.second;
        }
        painter.setPen(QPen(KindColour(static_cast<PlotKind>(k)), 1.5));
        painter.drawPath(path);
    }

    // Gaps: a red mark along the bottom as long as the gap, at least 3 pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor gapColour(0xd0, 0x20, 0x20);
    for (const LineGap& g : data_.gaps) {
        const double x0 = std::max(xOf(static_cast<double>(g.startNs)), double(area.left()));
        const double x1 = std::min(xOf(static_cast<double>(g.startNs + g.lengthNs)), double(area.right()));
        painter.fillRect(QRectF(x0, area.bottom() - 6, std::max(x1 - x0, 3.0), 6), gapColour);
    }

    // Legend along the top.
    int x = area.left();
    const int box = metrics.ascent() - 2;
    auto legend = [&](const QColor& colour, const QString& name) {
        painter.fillRect(QRect(x, 3 + (line - box) / 2, box, box), colour);
        x += box + 4;
        painter.setPen(palette().text().color());
        painter.drawText(QRect(x, 3, metrics.horizontalAdvance(name) + 2, line), Qt::AlignLeft, name);
        x += metrics.horizontalAdvance(name) + 12;
    };
    for (int k = 0; k < kPlotKinds; ++k)
        legend(KindColour(static_cast<PlotKind>(k)), QString::fromLatin1(KindName(static_cast<PlotKind>(k))));
    legend(shareColour.darker(115), QStringLiteral("line busy"));
    legend(gapColour, QStringLiteral("gap"));
    painter.drawText(QRect(x, 3, std::max(0, width() - x - 4), line), Qt::AlignRight, QStringLiteral("packets/s"));
}

} // namespace railvox
