#pragma once
// A modeless window the panel opens beside itself (Functions, Program on
// Main): one for the run, built by the first Open and only hidden by Close
// (the close box, Esc). Its placement is stored under "Settings"/<key> when
// it is hidden or destroyed, and restored by the first Open when
// "Interface"/"version" reads 15; otherwise that Open puts it beside the
// panel, clear of the panel's other window.
#include "platform/ui/Dialog.h"

namespace railvox {

class SettingsStore;

class PanelSideWindow : public Dialog {
public:
    void OnCancel() override;
    bool DestroyWindow() override;

protected:
    // `store` must outlive the window; `placementKey` is a string literal.
    PanelSideWindow(int templateId, SettingsStore& store, const char* placementKey, QWidget* parent);

    // Builds the window the first time and, once, restores or chooses its
    // place: beside `owner` (may be null) and clear of `other` (may be null).
    void BuildAndPlace(QWidget* owner, const QWidget* other);
    // Shows the window in front and gives it the focus.
    void ShowInFront();

private:
    SettingsStore& store_;
    const char* placementKey_;
    bool placed_ = false;
};

} // namespace railvox
