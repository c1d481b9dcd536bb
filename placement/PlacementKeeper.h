#pragma once
// Keeps the main window's placement between runs: installed on the
// application's main window while it initialises, it restores the stored
// placement and shows the window; at WM_DESTROY it stores the placement again.
//
// Stored form ("Settings"/"MainWndPos"): ten numbers "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d"
// = flags, show command, minimised x, y, maximised x, y, normal rectangle
// left, top, right, bottom. The flags stored are 2 when the window is
// maximised, else 0 (the window's own flags are never stored).
//
// A stored placement is applied only when all ten numbers can be read and its
// normal rectangle lies at least partly on an available screen; otherwise the
// window opens with the given show command where its template puts it. The
// keeper owns itself: it deletes itself when it is detached.
#include "placement/CSubclassWnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WindowPlacement.h"

#include <QRect>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace railvox {

class PlacementKeeper final : public CSubclassWnd {
public:
    // The screen areas a window may be placed on; by default the available
    // geometry of every screen.
    using ScreenAreas = std::function<std::vector<QRect>()>;

    // Creates a keeper, attaches it to the application's main window and
    // restores the placement (else shows the window with `showCommand`).
    // Answers the keeper, or null when there is no main window.
    static PlacementKeeper* Install(SettingsStore& store, const std::string& section, const std::string& key,
                                    int showCommand, ScreenAreas screens = {});
    // The same for a given window.
    static PlacementKeeper* InstallOn(QWidget* window, SettingsStore& store, const std::string& section,
                                      const std::string& key, int showCommand, ScreenAreas screens = {});

    bool AttachToWindow(QWidget* window) override;
    std::intptr_t HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    static std::string FormatPlacement(const WindowPlacement& placement);
    // Nothing unless all ten numbers can be read.
    static std::optional<WindowPlacement> ParsePlacement(const std::string& text);

    const std::string keyName;
    const std::string sectionName;
    static constexpr const char* placementFormat = "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d";

private:
    PlacementKeeper(SettingsStore& store, std::string section, std::string key, ScreenAreas screens);
    ~PlacementKeeper() override = default;
    void Restore(int showCommand);
    bool OnSomeScreen(const NormalRect& rect) const;

    SettingsStore& store_;
    ScreenAreas screens_;
};

} // namespace railvox
