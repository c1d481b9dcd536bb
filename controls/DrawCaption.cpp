#include "controls/DrawCaption.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/OwnerDrawButton.h"

namespace railvox {

void DrawCaptionText(DeviceContext& dc, const QString& text, QPoint at, QSize size, const ItemState& state)
{
    int x = at.x();
    int y = at.y();
    if (state.selected) {
        x = x + 1;
        y = y + 1;
    }
    dc.SetBkMode(BkMode::Transparent);
    if (state.disabled) {
        dc.DrawState(text, x, y, size.width(), size.height(), DrawStateStyle::Disabled);
    } else {
        dc.TextOut(x, y, text);
    }
}

void DrawCentredCaption(DeviceContext& dc, const QString& text, QPoint centre, const Region& clip,
                        const ItemState& state)
{
    dc.SelectClipRgn(&clip);
    const QSize size = dc.GetTextExtentPoint32(text);
    const QPoint at(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    DrawCaptionText(dc, text, at, size, state);
    dc.SelectClipRgn(nullptr);
}

} // namespace railvox
