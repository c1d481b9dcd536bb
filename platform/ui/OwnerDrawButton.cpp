#include "platform/ui/OwnerDrawButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/ui/ControlId.h"
#include "platform/ui/ForwardingFilter.h"
#include "platform/ui/SystemColours.h"

namespace railvox {

OwnerDrawButton::OwnerDrawButton() = default;
OwnerDrawButton::~OwnerDrawButton() = default;

void OwnerDrawButton::PreSubclassWindow()
{
    QWidget* w = GetWidget();
    if (w == nullptr || filter)
        return;
    filter = std::make_unique<ForwardingFilter>([this](QEvent* event) { return HandleEvent(event); });
    w->installEventFilter(filter.get());
}

PixelRect OwnerDrawButton::GetClientRect() const
{
    const QWidget* w = GetWidget();
    return w ? PixelRect{0, 0, w->width(), w->height()} : PixelRect{};
}

PixelRect OwnerDrawButton::GetWindowRectInParent() const
{
    const QWidget* w = GetWidget();
    return w ? PixelRect::FromQRect(w->geometry()) : PixelRect{};
}

QString OwnerDrawButton::GetWindowText() const
{
    const auto* button = qobject_cast<const QAbstractButton*>(GetWidget());
    return button ? button->text() : QString();
}

std::uint32_t OwnerDrawButton::GetStyle() const
{
    return railvox::GetStyle(GetWidget());
}

void OwnerDrawButton::ModifyStyle(std::uint32_t remove, std::uint32_t add)
{
    if (QWidget* w = GetWidget()) {
        railvox::ModifyStyle(w, remove, add);
        w->update();
    }
}

bool OwnerDrawButton::IsOwnerDraw() const
{
    return (GetStyle() & style::kButtonTypeMask) == style::kButtonOwnerDraw;
}

void OwnerDrawButton::SetWindowRgn(const Region* region, bool redraw)
{
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    if (region) {
        windowRegion = *region;
        w->setMask(region->Pixels());
    } else {
        windowRegion.reset();
        w->clearMask();
    }
    if (redraw)
        w->update();
}

void OwnerDrawButton::MoveWindow(const PixelRect& rect, bool repaint)
{
    if (QWidget* w = GetWidget()) {
        w->setGeometry(rect.ToQRect());
        if (repaint)
            w->update();
    }
}

void OwnerDrawButton::SetWindowSize(int width, int height)
{
    if (QWidget* w = GetWidget())
        w->resize(width, height);
}

void OwnerDrawButton::Invalidate()
{
    if (QWidget* w = GetWidget())
        w->update();
}

ItemState OwnerDrawButton::CurrentItemState() const
{
    ItemState state;
    const QWidget* w = GetWidget();
    if (w == nullptr)
        return state;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        state.selected = button->isDown();
    state.focus = w->hasFocus();
    state.disabled = !w->isEnabled();
    return state;
}

QImage OwnerDrawButton::RenderFrame(ItemState state)
{
    const QWidget* w = GetWidget();
    const PixelRect rect = GetClientRect();
    QImage image(std::max(rect.Width(), 1), std::max(rect.Height(), 1), QImage::Format_RGB32);
    image.fill(w ? w->palette().color(QPalette::Window) : GetSysColor(SysColour::BtnFace));
    DeviceContext dc(image, w ? w->font() : QFont());
    dc.SetTextColor(GetSysColor(SysColour::BtnText));
    DrawItem(DrawItemStruct{dc, rect, state});
    return image;
}

void OwnerDrawButton::Paint()
{
    QWidget* w = GetWidget();
    const QImage frame = RenderFrame(CurrentItemState());
    QPainter painter(w);
    painter.drawImage(0, 0, frame);
}

bool OwnerDrawButton::HandleEvent(QEvent* event)
{
    if (forwarding)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        if (!IsOwnerDraw())
            return false;
        Paint();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return HandleMouse(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

bool OwnerDrawButton::HandleMouse(QMouseEvent* event)
{
    if (!windowRegion || windowRegion->Contains(event->position().toPoint()))
        return false;
    // Outside the shape. A press there does not reach the button at all; a
    // move or release while pressed reaches it as one outside its rectangle,
    // so it shows up (and does not click) just as when leaving the rectangle.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return true;
    QWidget* w = GetWidget();
    const QPointF outside(-1.0, -1.0);
    QMouseEvent moved(event->type(), outside, w->mapToGlobal(outside), event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    forwarding = true;
    QCoreApplication::sendEvent(w, &moved);
    forwarding = false;
    return true;
}

} // namespace railvox
