#include "console/PanelSideWindow.h"

#include "console/BesidePlacement.h"
#include "diagnostics/PlacementRecord.h"
#include "platform/settings/SettingsStore.h"

namespace railvox {

PanelSideWindow::PanelSideWindow(int templateId, SettingsStore& store, const char* placementKey, QWidget* parent)
    : Dialog(templateId, parent), store_(store), placementKey_(placementKey)
{
}

void PanelSideWindow::BuildAndPlace(QWidget* owner, const QWidget* other)
{
    if (!HasWindow())
        Create();
    if (placed_)
        return;
    placed_ = true;
    const bool restored =
        store_.GetProfileInt("Interface", "version", 0) == 15 && RestorePlacement(this, store_, "Settings", placementKey_);
    if (!restored && owner != nullptr)
        PlaceBeside(*this, *owner, other);
}

void PanelSideWindow::ShowInFront()
{
    show();
    raise();
    activateWindow();
}

void PanelSideWindow::OnCancel()
{
    if (isVisible())
        SavePlacement(this, store_, "Settings", placementKey_);
    hide();
}

bool PanelSideWindow::DestroyWindow()
{
    if (!HasWindow())
        return false;
    if (placed_)
        SavePlacement(this, store_, "Settings", placementKey_);
    return Dialog::DestroyWindow();
}

} // namespace railvox
