#pragma once
// Where the panel opens when no stored placement applies. Both windows'
// templates put them at the screen's corner, where the panel would hide the
// debug window; instead the panel is centred on the screen, or, where that
// still covers the debug window, set beside it (right, left, then below).
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace railvox {

class SettingsStore;

// The top-left corner of the panel's frame. `debug` is the debug window's
// frame (empty: none shown), `screen` the available area.
QPoint FirstPanelPosition(QSize panel, QRect debug, QRect screen);

// Whether the placement stored at section/key will be applied to the main
// window: readable and at least partly on an available screen.
bool StoredPlacementApplies(const SettingsStore& store, const char* section, const char* key);

// Moves `panel` clear of `debug` (which may be null) on the panel's screen.
void PlaceClearOf(QWidget& panel, const QWidget* debug);

} // namespace railvox
