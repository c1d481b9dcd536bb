#pragma once
// A push button shaped as an isosceles triangle pointing up, down, left or
// right: a magenta arrowhead with a lighter notch in its base, edged with
// bevel lines in the 3-D colours. It draws no focus indication.

#include <QPoint>

#include <array>

#include "platform/ui/OwnerDrawButton.h"
#include "platform/ui/Region.h"

namespace railvox {

class ArrowButton : public OwnerDrawButton {
public:
    // Where the tip points.
    static constexpr int kUp = 0;
    static constexpr int kDown = 1;
    static constexpr int kLeft = 2;
    static constexpr int kRight = 3;

    ArrowButton();

    // Turns the arrow (0 to 3) and shapes the button again.
    void SetArrowDirection(int d);

    void DrawItem(const DrawItemStruct& item) override;

    int Direction() const { return direction; }
    // Base corner, tip, other base corner, notch point.
    const std::array<QPoint, 4>& ArrowPoints() const { return arrowPoints; }
    // The notch triangle: the two base corners and the notch point.
    const std::array<QPoint, 3>& NotchPoints() const { return notchPoints; }
    const Region& WindowShape() const { return region; }

protected:
    // Sizes the button to an even square and gives it its triangle.
    void PreSubclassWindow() override;

private:
    void Shape();
    void DrawBevel(DeviceContext& dc, const ItemState& state, int m);
    void DrawArrowCaption(DeviceContext& dc, const ItemState& state, int m);

    int direction = kRight;
    Region region;
    std::array<QPoint, 4> arrowPoints{};
    std::array<QPoint, 3> notchPoints{};
};

} // namespace railvox
