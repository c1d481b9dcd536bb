#include "placement/PlacementKeeper.h"

#include "platform/ui/Application.h"
#include "platform/ui/ScanNumbers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace railvox {

namespace {
std::vector<QRect> AvailableScreens()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}
} // namespace

PlacementKeeper::PlacementKeeper(SettingsStore& store, std::string section, std::string key, ScreenAreas screens)
    : keyName(std::move(key)), sectionName(std::move(section)), store_(store),
      screens_(screens ? std::move(screens) : ScreenAreas(AvailableScreens))
{
}

PlacementKeeper* PlacementKeeper::Install(SettingsStore& store, const std::string& section, const std::string& key,
                                          int showCommand, ScreenAreas screens)
{
    Application* app = Application::Current();
    QWidget* window = app != nullptr ? app->GetMainWnd() : nullptr;
    return InstallOn(window, store, section, key, showCommand, std::move(screens));
}

PlacementKeeper* PlacementKeeper::InstallOn(QWidget* window, SettingsStore& store, const std::string& section,
                                            const std::string& key, int showCommand, ScreenAreas screens)
{
    if (window == nullptr)
        return nullptr;
    auto* keeper = new PlacementKeeper(store, section, key, std::move(screens));
    keeper->AttachToWindow(window);
    keeper->Restore(showCommand);
    return keeper;
}

void PlacementKeeper::Restore(int showCommand)
{
    const auto placement = ParsePlacement(store_.GetProfileString(sectionName, keyName, ""));
    if (placement && OnSomeScreen(placement->normalPosition)) {
        SetWindowPlacement(hookedWindow, *placement);
        ShowWindow(hookedWindow, RestorableShowCommand(placement->showCmd));
        return;
    }
    ShowWindow(hookedWindow, showCommand);
}

bool PlacementKeeper::OnSomeScreen(const NormalRect& rect) const
{
    const QRect wanted = ToQRect(rect);
    for (const QRect& area : screens_())
        if (wanted.intersects(area))
            return true;
    return false;
}

bool PlacementKeeper::AttachToWindow(QWidget* window)
{
    const bool wasAttached = hookedWindow != nullptr;
    CSubclassWnd::AttachToWindow(window);
    if (window == nullptr && wasAttached)
        delete this;
    return true;
}

std::intptr_t PlacementKeeper::HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_DESTROY) {
        WindowPlacement placement;
        if (GetWindowPlacement(hookedWindow, placement)) {
            placement.flags = IsZoomed(hookedWindow) ? WPF_RESTORETOMAXIMIZED : 0;
            store_.WriteProfileString(sectionName, keyName, FormatPlacement(placement));
        }
    }
    return PassOn(message, wParam, lParam);
}

std::string PlacementKeeper::FormatPlacement(const WindowPlacement& p)
{
    char text[160];
    std::snprintf(text, sizeof text, placementFormat, p.flags, static_cast<unsigned>(p.showCmd), p.minPosition.x,
                  p.minPosition.y, p.maxPosition.x, p.maxPosition.y, p.normalPosition.left, p.normalPosition.top,
                  p.normalPosition.right, p.normalPosition.bottom);
    return text;
}

std::optional<WindowPlacement> PlacementKeeper::ParsePlacement(const std::string& text)
{
    const auto n = ScanCommaSeparated(text, 10);
    if (n.size() != 10)
        return std::nullopt;
    for (std::size_t i = 2; i < 10; ++i)
        if (n[i] < INT32_MIN || n[i] > INT32_MAX)
            return std::nullopt;
    WindowPlacement p;
    p.flags = static_cast<unsigned>(static_cast<std::uint32_t>(n[0]));
    p.showCmd = static_cast<int>(static_cast<std::uint32_t>(n[1]));
    p.minPosition = {static_cast<int>(n[2]), static_cast<int>(n[3])};
    p.maxPosition = {static_cast<int>(n[4]), static_cast<int>(n[5])};
    p.normalPosition = {static_cast<int>(n[6]), static_cast<int>(n[7]), static_cast<int>(n[8]), static_cast<int>(n[9])};
    return p;
}

} // namespace railvox
