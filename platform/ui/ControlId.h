#pragma once
// How the controls of a template-built window are named: each control carries
// its template id and its style word as properties of its widget, and is found
// again by id among the window's children.
#include <cstdint>

class QWidget;

namespace railvox {

// Style bits a control keeps from its template. The low byte is kind-specific
// (the static alignment, or the owner-draw flag of a button); the rest are
// flags of any control.
namespace style {
inline constexpr std::uint32_t kStaticLeft = 0x0;
inline constexpr std::uint32_t kStaticCentre = 0x1;
inline constexpr std::uint32_t kStaticRight = 0x2;
inline constexpr std::uint32_t kStaticIcon = 0x3;
inline constexpr std::uint32_t kButtonDefault = 0x1;
inline constexpr std::uint32_t kButtonOwnerDraw = 0xB;
inline constexpr std::uint32_t kButtonTypeMask = 0xF;
inline constexpr std::uint32_t kButtonFlat = 0x8000;
inline constexpr std::uint32_t kTabStop = 0x10000;
inline constexpr std::uint32_t kGroup = 0x20000;
inline constexpr std::uint32_t kVerticalScroll = 0x200000;
inline constexpr std::uint32_t kBorder = 0x800000;
inline constexpr std::uint32_t kDisabled = 0x8000000;
inline constexpr std::uint32_t kVisible = 0x10000000;
} // namespace style

// Control ids: a template's own ids, or -1 for controls that have none.
// Widgets that were not built from a template read 0.
void SetControlId(QWidget* control, int id);
int ControlIdOf(const QWidget* control);

// The first descendant of `window` (in creation order) with that id; null
// when there is none or `window` is null.
QWidget* FindControl(const QWidget* window, int id);

std::uint32_t GetStyle(const QWidget* control);
void SetStyle(QWidget* control, std::uint32_t styleBits);
// Removes the bits of `remove`, then adds those of `add`; answers the old word.
std::uint32_t ModifyStyle(QWidget* control, std::uint32_t remove, std::uint32_t add);

} // namespace railvox
