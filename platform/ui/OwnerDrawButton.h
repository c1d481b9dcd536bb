#pragma once
// A push button from a dialog template that paints itself. Derived classes
// shape it with a window region in PreSubclassWindow and paint every frame in
// DrawItem; the button itself (clicks, keyboard, focus) stays Qt's.
//
// Once the button's style says owner-drawn, every repaint becomes one
// DrawItem call with a device context over an image of the whole button,
// the item rectangle and the item state; the image is then shown clipped to
// the window region. The region also decides what the mouse hits: a press
// outside it is refused, and leaving it while pressed lifts the button as
// leaving the rectangle would, so only clicks on the visible shape count.
//
// It does not scale, animate or style anything; what DrawItem draws is what
// shows.

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/ControlAttachment.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/PixelRect.h"
#include "platform/ui/Region.h"

class QEvent;
class QMouseEvent;

namespace railvox {

class ForwardingFilter;

struct ItemState {
    bool selected = false; // pressed
    bool focus = false; // has the keyboard focus
    bool disabled = false;
};

struct DrawItemStruct {
    DeviceContext& dc;
    PixelRect itemRect;
    ItemState itemState;
};

class OwnerDrawButton : public ControlAttachment {
public:
    OwnerDrawButton();
    ~OwnerDrawButton() override;

    // Paints the whole button for one repaint. Public so that a frame can be
    // drawn into any device context.
    virtual void DrawItem(const DrawItemStruct& item) = 0;

    // Operations on the attached button; before attaching (or after its
    // window is gone) they read empty values and change nothing.
    PixelRect GetClientRect() const; // (0, 0, width, height)
    PixelRect GetWindowRectInParent() const; // in the parent's client pixels
    QString GetWindowText() const;
    std::uint32_t GetStyle() const;
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    bool IsOwnerDraw() const;
    // Shapes the window and its input area; nullptr removes the shape. The
    // window keeps its own copy of the region.
    void SetWindowRgn(const Region* region, bool redraw);
    const std::optional<Region>& GetWindowRgn() const { return windowRegion; }
    // Moves and sizes the window in its parent's client pixels.
    void MoveWindow(const PixelRect& rect, bool repaint);
    // Sizes the window without moving it.
    void SetWindowSize(int width, int height);
    void Invalidate();

    // The item state the button is in now.
    ItemState CurrentItemState() const;
    // Draws one frame as a repaint would, into a new image of the client size.
    QImage RenderFrame(ItemState state);

protected:
    // The push button's own attach step: watches the button's paints and
    // mouse input. Derived classes call it first from their own override.
    void PreSubclassWindow() override;

private:
    bool HandleEvent(QEvent* event);
    bool HandleMouse(QMouseEvent* event);
    void Paint();

    std::unique_ptr<ForwardingFilter> filter;
    std::optional<Region> windowRegion;
    bool forwarding = false;
};

} // namespace railvox
