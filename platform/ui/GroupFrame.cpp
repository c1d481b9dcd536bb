#include "platform/ui/GroupFrame.h"

#include <QPainter>

namespace railvox {

namespace {

constexpr int kTitleIndent = 6; // from the frame's left edge to the title's gap
constexpr int kTitlePadding = 2; // on both sides of the title, within the gap

} // namespace

QRect GroupFrame::FrameRect() const
{
    const int top = fontMetrics().height() / 2;
    return QRect(0, top, width(), height() - top);
}

QRect GroupFrame::TitleRect() const
{
    if (title().isEmpty())
        return {};
    const int textWidth = fontMetrics().horizontalAdvance(title());
    return QRect(kTitleIndent, 0, textWidth + 2 * kTitlePadding, fontMetrics().height());
}

void GroupFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = FrameRect();
    // Etched: a shadow rectangle with a light one one pixel below and right.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -2, -2));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
    const QRect titleRect = TitleRect();
    if (titleRect.isEmpty())
        return;
    painter.fillRect(titleRect, palette().brush(backgroundRole()));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, title());
}

} // namespace railvox
