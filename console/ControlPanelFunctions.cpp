// The panel's Functions window (window menu "Functions", and the key beside
// F8): F0..F68 of the panel's decoder. The window and the panel's FL..F8
// keys stay in step: each change of either reaches the table once, and the
// other only follows what the table holds.
#include "console/ControlPanelDlg.h"

#include "console/FunctionsWindow.h"
#include "console/ProgramOnMainDlg.h"

namespace railvox {

void ControlPanelDlg::OnFunctionsWindow()
{
    if (closed_)
        return;
    if (!functions_) {
        FunctionsWindow::Panel panel;
        panel.table = [this] { return m_pDecoderTable.get(); };
        panel.address = [this] { return m_nAddress; };
        panel.changed = [this](int address, int function) { OnWindowFunctionChanged(address, function); };
        functions_ = std::make_unique<FunctionsWindow>(services_.settings, std::move(panel));
    }
    functions_->Open(this, programOnMain_.get());
}

void ControlPanelDlg::OnWindowFunctionChanged(int address, int function)
{
    DecoderState state;
    const auto slot = static_cast<std::size_t>(function);
    if (address == m_nAddress && function >= 0 && slot < m_functions.size() && m_pDecoderTable &&
        m_pDecoderTable->GetState(address, state)) {
        // Already sent by the window: the panel's copy and key only follow.
        m_functions[slot] = state.functions[slot];
        RoundButton& key = FunctionKey(function);
        key.lit = m_functions[slot] != 0;
        key.Invalidate();
    }
    TellClientsLoco(address);
}

void ControlPanelDlg::RefreshFunctionsWindow()
{
    if (functions_ && functions_->isVisible())
        functions_->Refresh();
}

} // namespace railvox
