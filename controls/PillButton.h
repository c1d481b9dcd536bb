#pragma once
// A push button with a shaded 3-D rim on the button colour and an engraved
// caption. Not wider than tall it is a circle; wider than tall it keeps its
// size and becomes a capsule: two shaded half circles joined by straight
// top and bottom edges. A capsule shows no focus rings.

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
    const Region& WindowShape() const { return region; }

protected:
    // Makes the button owner-drawn, decides circle or capsule, and shapes it
    // with an ellipse over its rectangle; a circle also becomes square.
    void PreSubclassWindow() override;

private:
    void DrawFlatCapsule(DeviceContext& dc, int r);
    void DrawShadedRim(DeviceContext& dc, int r, bool pressed);

    Region region;
    QPoint centre;
    QPoint leftCentre;
    QPoint rightCentre;
    int radius = 0;
    bool drawFocusCircle = true;
    bool stretched = false;
};

}  // namespace railvox
