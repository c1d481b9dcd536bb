#include "console/FirstPlacement.h"

#include "placement/PlacementKeeper.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>

namespace railvox {

namespace {

constexpr int kGap = 8;

// `origin` moved so that a window of `size` lies within `area` where it fits.
QPoint Within(QPoint origin, QSize size, const QRect& area)
{
    const int x = std::max(area.left(), std::min(origin.x(), area.left() + area.width() - size.width()));
    const int y = std::max(area.top(), std::min(origin.y(), area.top() + area.height() - size.height()));
    return {x, y};
}

} // namespace

QPoint FirstPanelPosition(QSize panel, QRect debug, QRect screen)
{
    const QPoint centred = Within(screen.center() - QPoint(panel.width() / 2, panel.height() / 2), panel, screen);
    if (debug.isEmpty() || !QRect(centred, panel).intersects(debug))
        return centred;
    const std::array<QPoint, 3> beside = {
        QPoint(debug.left() + debug.width() + kGap, centred.y()),
        QPoint(debug.left() - kGap - panel.width(), centred.y()),
        QPoint(centred.x(), debug.top() + debug.height() + kGap),
    };
    for (QPoint candidate : beside) {
        const QPoint fitted = Within(candidate, panel, screen);
        if (!QRect(fitted, panel).intersects(debug))
            return fitted;
    }
    return Within(beside[0], panel, screen); // a screen too small for both: the debug window's right stays clear
}

bool StoredPlacementApplies(const SettingsStore& store, const char* section, const char* key)
{
    const auto placement = PlacementKeeper::ParsePlacement(store.GetProfileString(section, key, ""));
    if (!placement)
        return false;
    const QRect wanted = ToQRect(placement->normalPosition);
    for (const QScreen* screen : QGuiApplication::screens())
        if (wanted.intersects(screen->availableGeometry()))
            return true;
    return false;
}

void PlaceClearOf(QWidget& panel, const QWidget* debug)
{
    const QScreen* screen = panel.screen() != nullptr ? panel.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect debugFrame = debug != nullptr && debug->isVisible() ? debug->frameGeometry() : QRect();
    panel.move(FirstPanelPosition(panel.frameGeometry().size(), debugFrame, screen->availableGeometry()));
}

} // namespace railvox
