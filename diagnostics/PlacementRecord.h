#pragma once
// The placement record: the text in which the debug window's placement (and
// the main window's placement written at shut-down) is stored.
//
// Form: "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d, %d" = show command, flags, minimised
// x, y, maximised x, y, normal rectangle left, RIGHT, TOP, bottom, and the
// constant 1 as a validity mark. Reading skips white space before every
// number (the blank before the last one may be there or not). A record is
// valid when all eleven numbers were read and the eleventh is 1.
#include "platform/ui/WindowPlacement.h"

#include <optional>
#include <string>

class QWidget;

namespace railvox {

class SettingsStore;

std::string FormatPlacementRecord(const WindowPlacement& placement);
std::optional<WindowPlacement> ParsePlacementRecord(const std::string& text);

// Whether the text stored at section/key is a valid record; fills `record`.
bool LoadPlacement(const SettingsStore& store, const std::string& section, const std::string& key,
                   WindowPlacement& record);

// Applies a valid stored record whose normal rectangle meets the rectangle
// from (0, 0) to the maximum tracking size; answers whether it was applied.
bool RestorePlacement(QWidget* window, const SettingsStore& store, const std::string& section,
                      const std::string& key);

// Stores the window's placement; answers the store's result of the write.
bool SavePlacement(const QWidget* window, SettingsStore& store, const std::string& section, const std::string& key);

} // namespace railvox
