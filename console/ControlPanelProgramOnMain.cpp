// The panel's "Program on Main..." (window menu): CV writes on the main to
// any locomotive, the panel's own by default.
#include "console/ControlPanelDlg.h"

#include "console/FunctionsWindow.h"
#include "console/ProgramOnMainDlg.h"

namespace railvox {

void ControlPanelDlg::OnProgramOnMain()
{
    if (closed_)
        return;
    if (!programOnMain_) {
        ProgramOnMainDlg::Panel panel;
        panel.table = [this] { return m_pDecoderTable.get(); };
        panel.address = [this] { return m_nAddress; };
        panel.interfaceOn = [this] { return m_bInterfaceOn != 0; };
        programOnMain_ = std::make_unique<ProgramOnMainDlg>(services_.settings, std::move(panel));
    }
    programOnMain_->Open(this, functions_.get());
}

} // namespace railvox
