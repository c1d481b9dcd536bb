#pragma once
// The modeless "Debug Window" (template 135): the track bytes of the packet
// built last, one row per byte with its label and eight bits, and the
// decoder's index beside "Index in Array". It remembers its placement under
// "Settings"/"DebugDlg" and restores it when "Interface"/"version" reads 15.
// It has no close box: it lives from start-up to shut-down.
#include "diagnostics/DebugRows.h"
#include "platform/ui/Dialog.h"

namespace railvox {

class SettingsStore;

class DebugWindow final : public Dialog, public DebugRows {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 135;

    explicit DebugWindow(SettingsStore& store, QWidget* parent = nullptr);

    // Row 0: the value as a signed decimal number beside "Index in Array".
    // Rows 1 to 6: the right-hand text becomes the label, the left-hand text
    // the value's low 8 bits, bit 7 first. Other rows: nothing.
    void ShowRow(int row, int value, const char* label) override;
    // Blanks rows `firstRow` to 6 (both texts " "); outside 1..6 nothing.
    void ClearRows(int firstRow) override;

    bool OnInitDialog() override;
    // Stores the placement, then destroys the window.
    bool DestroyWindow() override;

private:
    SettingsStore& store_;
};

} // namespace railvox
