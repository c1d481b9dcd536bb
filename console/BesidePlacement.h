#pragma once
// Where a window that the panel opens stands the first time, without a stored
// placement: beside the panel, so that both stay in view. Right of it where
// the screen has room, else left of it, else overlapping as little as the
// screen allows; its top level with the panel's, or below another window of
// the panel's that already stands there, and kept on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace railvox {

// The top-left corner of the window's frame of `window` size, for an owner
// whose frame is `owner`, within the `screen` area, below `taken` (the frame
// of another window; empty for none) where it would cover it.
QPoint BesidePosition(QSize window, QRect owner, QRect screen, QRect taken = {});

// Moves `window` beside `owner`, on the owner's screen, clear of `other`
// when that is shown (may be null).
void PlaceBeside(QWidget& window, const QWidget& owner, const QWidget* other = nullptr);

} // namespace railvox
