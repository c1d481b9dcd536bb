#include "diagnostics/PlacementRecord.h"

#include "platform/settings/SettingsStore.h"
#include "platform/ui/ScanNumbers.h"

#include <cstdint>
#include <cstdio>

namespace railvox {

std::string FormatPlacementRecord(const WindowPlacement& p)
{
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d, %d", p.showCmd, static_cast<int>(p.flags),
                  p.minPosition.x, p.minPosition.y, p.maxPosition.x, p.maxPosition.y, p.normalPosition.left,
                  p.normalPosition.right, p.normalPosition.top, p.normalPosition.bottom, 1);
    return text;
}

std::optional<WindowPlacement> ParsePlacementRecord(const std::string& text)
{
    const auto n = ScanCommaSeparated(text, 11);
    if (n.size() != 11 || n[10] != 1)
        return std::nullopt;
    for (const std::int64_t value : n)
        if (value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
    WindowPlacement p;
    p.showCmd = static_cast<int>(n[0]);
    p.flags = static_cast<unsigned>(static_cast<int>(n[1]));
    p.minPosition = {static_cast<int>(n[2]), static_cast<int>(n[3])};
    p.maxPosition = {static_cast<int>(n[4]), static_cast<int>(n[5])};
    p.normalPosition.left = static_cast<int>(n[6]);
    p.normalPosition.right = static_cast<int>(n[7]);
    p.normalPosition.top = static_cast<int>(n[8]);
    p.normalPosition.bottom = static_cast<int>(n[9]);
    return p;
}

bool LoadPlacement(const SettingsStore& store, const std::string& section, const std::string& key,
                   WindowPlacement& record)
{
    const std::string text = store.GetProfileString(section, key, "");
    if (text.empty())
        return false;
    const auto parsed = ParsePlacementRecord(text);
    if (!parsed)
        return false;
    record = *parsed;
    return true;
}

bool RestorePlacement(QWidget* window, const SettingsStore& store, const std::string& section,
                      const std::string& key)
{
    WindowPlacement record;
    if (window == nullptr || !LoadPlacement(store, section, key, record))
        return false;
    const QRect reachable(QPoint(0, 0), MaxTrackSize());
    if (!ToQRect(record.normalPosition).intersects(reachable))
        return false;
    return SetWindowPlacement(window, record);
}

bool SavePlacement(const QWidget* window, SettingsStore& store, const std::string& section, const std::string& key)
{
    WindowPlacement placement;
    if (!GetWindowPlacement(window, placement))
        return false;
    return store.WriteProfileString(section, key, FormatPlacementRecord(placement));
}

} // namespace railvox
