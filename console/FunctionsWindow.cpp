#include "console/FunctionsWindow.h"

#include "decoders/DecoderState.h"
#include "decoders/PacketKind.h"
#include "resources/templates/PanelControls.h"
#include "transmit/DecoderTable.h"

namespace railvox {

namespace {

constexpr std::array<int, 2> kPageButtons = {kFunctionsPage1Button, kFunctionsPage2Button};

int PageOf(int function)
{
    return function <= FunctionsWindow::kLastOnFirstPage ? 0 : 1;
}

} // namespace

FunctionsWindow::FunctionsWindow(SettingsStore& store, Panel panel, QWidget* parent)
    : PanelSideWindow(kTemplateId, store, kPlacementKey, parent), panel_(std::move(panel))
{
    for (RoundButton& key : keys_)
        key.filled = true;
    for (int function = 0; function <= kLastFunction; ++function)
        MapCommand(FunctionsKey(function), Notify::Clicked, [this, function] { OnFunctionKey(function); });
    for (int page = 0; page < 2; ++page)
        MapCommand(kPageButtons[static_cast<std::size_t>(page)], Notify::Clicked, [this, page] { ShowPage(page); });
}

FunctionsWindow::~FunctionsWindow()
{
    DestroyWindow();
}

void FunctionsWindow::DoDataExchange(DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
    for (int function = 0; function <= kLastFunction; ++function)
        DDX_Control(dx, FunctionsKey(function), keys_[static_cast<std::size_t>(function)]);
    for (std::size_t page = 0; page < pageButtons_.size(); ++page)
        DDX_Control(dx, kPageButtons[page], pageButtons_[page]);
}

bool FunctionsWindow::OnInitDialog()
{
    Dialog::OnInitDialog();
    if (QWidget* lights = GetDlgItem(FunctionsKey(0)))
        lights->setToolTip(QStringLiteral("F0 is FL, the lights: the panel's FL key"));
    ShowPage(0);
    return true;
}

void FunctionsWindow::Open(QWidget* owner, const QWidget* other)
{
    BuildAndPlace(owner, other);
    Refresh();
    ShowInFront();
}

DecoderTable* FunctionsWindow::Table() const
{
    return panel_.table ? panel_.table() : nullptr;
}

void FunctionsWindow::Refresh()
{
    if (!HasWindow())
        return;
    const int address = panel_.address ? panel_.address() : 0;
    if (address != address_) {
        address_ = address;
        SetWindowText(QStringLiteral("Functions - Loco %1").arg(address_));
    }
    DecoderTable* table = Table();
    DecoderState state;
    const bool known = table != nullptr && table->GetState(address_, state);
    for (int function = 0; function <= kLastFunction; ++function) {
        EnableDlgItem(FunctionsKey(function), known);
        ShowKey(function, known && state.functions[static_cast<std::size_t>(function)] != 0);
    }
}

void FunctionsWindow::OnFunctionKey(int function)
{
    DecoderTable* table = Table();
    DecoderState state;
    if (function < 0 || function > kLastFunction || table == nullptr || !table->GetState(address_, state))
        return;
    // The table's state decides, not the key's: it is the one that is sent.
    const int on = state.functions[static_cast<std::size_t>(function)] == 0 ? 1 : 0;
    table->SetFunction(address_, function + 1, on);
    table->QueuePacket(address_, FunctionPacketKind(function));
    ShowKey(function, on != 0);
    if (panel_.changed)
        panel_.changed(address_, function);
}

void FunctionsWindow::ShowPage(int page)
{
    if (page < 0 || page > 1)
        return;
    page_ = page;
    for (int function = 0; function <= kLastFunction; ++function)
        ShowDlgItem(FunctionsKey(function), PageOf(function) == page_);
    for (std::size_t button = 0; button < pageButtons_.size(); ++button) {
        pageButtons_[button].engaged = static_cast<int>(button) == page_;
        pageButtons_[button].Invalidate();
    }
}

void FunctionsWindow::ShowKey(int function, bool on)
{
    RoundButton& key = keys_[static_cast<std::size_t>(function)];
    if (key.lit == on)
        return;
    key.lit = on;
    key.Invalidate();
}

} // namespace railvox
