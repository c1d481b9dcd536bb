#pragma once
// A push button with a shaded 3-D rim on the button colour and its caption
// in the button-text colour (greyed when disabled). Not wider than tall it is
// a circle; wider than tall it keeps its size and becomes a capsule: two
// shaded half circles joined by straight top and bottom edges. The rim's
// outer ring is a dark outline, shaded darker away from the light; the inner
// ring gives the raised or pressed look. Focus: rings on a circle, a dotted
// outline inside a capsule's rim. An `engaged` button (the one of a pair
// that is in force) is drawn pressed in on a face tinted with the highlight
// colour.

#include <QColor>
#include <QPoint>

#include "platform/ui/OwnerDrawButton.h"
#include "platform/ui/Region.h"

namespace railvox {

class PillButton : public OwnerDrawButton {
public:
    PillButton();

    void DrawItem(const DrawItemStruct& item) override;

    QPoint Centre() const { return centre; }
    QPoint LeftCentre() const { return leftCentre; }
    QPoint RightCentre() const { return rightCentre; }
    int Radius() const { return radius; }
    bool Stretched() const { return stretched; }

    // Written by the owner, who asks for the repaint.
    bool engaged = false;
    const Region& WindowShape() const { return region; }
    // The shape of a capsule `width` by `height` pixels.
    static Region CapsuleRegion(int width, int height);

protected:
    // Makes the button owner-drawn, decides circle or capsule, and shapes it
    // as a circle (becoming square) or a capsule.
    void PreSubclassWindow() override;

private:
    void DrawFlatCapsule(DeviceContext& dc, int r);
    void DrawShadedRim(DeviceContext& dc, int r, bool pressed);
    void DrawFocusCapsule(DeviceContext& dc, int r, QColor colour);

    Region region;
    QPoint centre;
    QPoint leftCentre;
    QPoint rightCentre;
    int radius = 0;
    bool drawFocusCircle = true;
    bool stretched = false;
};

} // namespace railvox
