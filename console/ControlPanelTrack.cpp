// The panel's window-menu item "Track Monitor": the Track window, filtered
// to the panel's address, reading each locomotive's speed packets in the
// mode the table holds for it.
#include "console/ControlPanelDlg.h"

#include "console/PanelTrack.h"

namespace railvox {

void ControlPanelDlg::OnTrackMonitor()
{
    TrackMonitorWindow::Panel panel;
    panel.address = [this] { return m_nAddress; };
    panel.stepsOf = [this](int loco) {
        DecoderState state;
        if (m_pDecoderTable && m_pDecoderTable->GetState(loco, state) && state.speedMode == kMode14)
            return BaselineSteps::Steps14;
        return BaselineSteps::Steps28;
    };
    track_->Open(std::move(panel));
}

TrackMonitorWindow* ControlPanelDlg::TrackMonitor() const { return track_->Window(); }

} // namespace railvox
