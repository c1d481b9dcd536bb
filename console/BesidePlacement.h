#pragma once
// Where a window that the panel opens stands the first time, without a stored
// placement: beside the panel, so that both stay in view. Right of it where
// the screen has room, else left of it, else overlapping as little as the
// screen allows; its top level with the panel's and kept on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace railvox {

// The top-left corner of the window's frame of `window` size, for an owner
// whose frame is `owner`, within the `screen` area.
QPoint BesidePosition(QSize window, QRect owner, QRect screen);

// Moves `window` beside `owner`, on the owner's screen.
void PlaceBeside(QWidget& window, const QWidget& owner);

} // namespace railvox
