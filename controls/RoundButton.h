#pragma once
// A push button drawn as a circle: a face in the button colour or in one of
// two brush colours, a two-ring rim shaded as lit from the upper left, and
// the caption centred on the face. The function keys of the control panel
// are round buttons whose face colour shows whether the function is on.

#include <QPoint>

#include "platform/ui/DeviceContext.h"
#include "platform/ui/OwnerDrawButton.h"
#include "platform/ui/Region.h"

namespace railvox {

class RoundButton : public OwnerDrawButton {
public:
    RoundButton();

    void DrawItem(const DrawItemStruct& item) override;

    // Written by the owner; it asks for the repaint itself (Invalidate).
    bool lit = false; // the function is on: litBrush instead of unlitBrush
    bool filled = false; // paint the face with a brush, not the button colour

    QPoint Centre() const { return centre; }
    int Radius() const { return radius; }
    const Region& WindowShape() const { return region; }

protected:
    // Makes the button owner-drawn and square (the smaller side, same
    // top-left corner) and gives it an elliptic shape.
    void PreSubclassWindow() override;

private:
    Region region;
    QPoint centre;
    int radius = 0;
    bool drawFocusCircle = true;
    Brush unlitBrush = Brush::Solid(QColor(255, 255, 128));
    Brush litBrush = Brush::Solid(QColor(255, 0, 255));
};

} // namespace railvox
