// The control panel's warning on the status line while the track line ran
// dry in the last minute.
#include "console/ControlPanelDlg.h"
#include "console/LineHealthWarning.h"

namespace railvox {

// At every timer tick: the warning follows the status text as long as the
// last minute had underruns, and goes when it had none.
void ControlPanelDlg::ShowLineHealth()
{
    std::optional<StatusWarning> warning;
    if (m_bInterfaceOn && m_pInterface)
        warning = LineHealthWarning(m_pInterface->LineHealthNow());
    const QString suffix = warning ? QStringLiteral(" - ") + warning->text : QString();
    if (suffix == m_strLineWarning && (suffix.isEmpty() || m_strStatus.endsWith(suffix)))
        return;
    QString base = m_strStatus;
    if (!m_strLineWarning.isEmpty() && base.endsWith(m_strLineWarning))
        base.chop(m_strLineWarning.size());
    m_strLineWarning = suffix;
    WriteStatus(base + suffix, warning ? warning->toolTip : QString());
}

} // namespace railvox
