#include "controls/DrawCaption.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/OwnerDrawButton.h"
#include "platform/ui/SystemColours.h"

namespace railvox {

void DrawCaptionText(DeviceContext& dc, const QString& text, QPoint at, QSize size, const ItemState& state,
                     CaptionStyle style)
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
    } else if (style == CaptionStyle::Engraved) {
        const QColor old = dc.SetTextColor(GetSysColor(SysColour::BtnHighlight));
        dc.TextOut(x, y, text);
        dc.SetTextColor(GetSysColor(SysColour::DkShadow3D));
        dc.TextOut(x - 1, y - 1, text);
        dc.SetTextColor(old);
    } else {
        dc.TextOut(x, y, text);
    }
}

void DrawCentredCaption(DeviceContext& dc, const QString& text, QPoint centre, const Region& clip,
                        const ItemState& state, CaptionStyle style)
{
    dc.SelectClipRgn(&clip);
    const QSize size = dc.GetTextExtentPoint32(text);
    const QPoint at(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    DrawCaptionText(dc, text, at, size, state, style);
    dc.SelectClipRgn(nullptr);
}

}  // namespace railvox
