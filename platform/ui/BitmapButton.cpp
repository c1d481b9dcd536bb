#include "platform/ui/BitmapButton.h"

#include "platform/ui/ControlId.h"

namespace railvox {

QImage LoadBitmapResource(const QString& name)
{
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(name));
}

BitmapButton::BitmapButton() = default;

bool BitmapButton::LoadBitmaps(const QString& upName, const QString& downName, const QString& focusedName,
                               const QString& disabledName)
{
    const auto load = [](const QString& name, QImage& into) {
        if (name.isEmpty()) {
            into = QImage();
            return true;
        }
        into = LoadBitmapResource(name);
        return !into.isNull();
    };
    QImage u, d, f, x;
    if (upName.isEmpty() || !load(upName, u) || !load(downName, d) || !load(focusedName, f) ||
        !load(disabledName, x))
        return false;
    up = u;
    down = d;
    focused = f;
    disabled = x;
    return true;
}

void BitmapButton::PreSubclassWindow()
{
    OwnerDrawButton::PreSubclassWindow();
    ModifyStyle(style::kButtonTypeMask, style::kButtonOwnerDraw);
}

void BitmapButton::SizeToContent()
{
    if (!up.isNull())
        SetWindowSize(up.width(), up.height());
}

void BitmapButton::DrawItem(const DrawItemStruct& item)
{
    const ItemState& state = item.itemState;
    const QImage* picture = &up;
    if (state.disabled && !disabled.isNull())
        picture = &disabled;
    else if (state.selected && !down.isNull())
        picture = &down;
    else if (state.focus && !focused.isNull())
        picture = &focused;
    item.dc.BitBlt(item.itemRect.left, item.itemRect.top, *picture);
}

} // namespace railvox
