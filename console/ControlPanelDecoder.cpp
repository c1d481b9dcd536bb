// The panel's decoder controls: address list, speed slider, direction,
// function keys, speed-step mode, STOP, and RefreshPanel.
#include "console/ControlPanelDlg.h"

#include "decoders/DecoderLimits.h"
#include "decoders/DecoderState.h"

#include <algorithm>

namespace railvox {

namespace {

struct FunctionKeyRow {
    int id;
    int number; // as SetFunction numbers them: 1 is FL
    PacketKind kind;
};

// Slot 0 is FL, slots 1..8 are F1..F8.
constexpr std::array<FunctionKeyRow, 9> kFunctionKeys = {{
    {kLightsButton, 1, PacketKind::Lights},
    {kF1Button, 2, PacketKind::Functions1to4},
    {kF2Button, 3, PacketKind::Functions1to4},
    {kF3Button, 4, PacketKind::Functions1to4},
    {kF4Button, 5, PacketKind::Functions1to4},
    {kF5Button, 6, PacketKind::Functions5to8},
    {kF6Button, 7, PacketKind::Functions5to8},
    {kF7Button, 8, PacketKind::Functions5to8},
    {kF8Button, 9, PacketKind::Functions5to8},
}};

} // namespace

int ControlPanelDlg::LimitInField(int list, int value, int lowest, int highest, bool typed)
{
    const int limited = std::clamp(value, lowest, highest);
    if (limited != value) {
        SetDlgItemInt(list, limited);
        if (typed)
            ShowItemNotice(list, QStringLiteral("%1 is out of range: %2 to %3 only.").arg(value).arg(lowest).arg(highest));
    }
    return limited;
}

void ControlPanelDlg::ShowPanelAddress()
{
    if (!m_pDecoderTable)
        return;
    m_pDecoderTable->QueuePacket(m_nAddress, PacketKind::Speed);
    RefreshPanel();
}

void ControlPanelDlg::OnAddressSelChange()
{
    m_nAddress = LimitInField(kAddressBox, GetComboBox(kAddressBox).GetCurSel(), 0, kLastAddress, false);
    ShowPanelAddress();
}

void ControlPanelDlg::OnAddressEditChange()
{
    bool typed = false;
    const int address = GetDlgItemInt(kAddressBox, &typed);
    if (!typed)
        return; // an emptied field keeps the address until one is typed
    m_nAddress = LimitInField(kAddressBox, address, 0, kLastAddress, true);
    ShowPanelAddress();
}

void ControlPanelDlg::OnVScroll(int, int, QWidget*)
{
    const int speed = m_nTopStep - GetSlider(kSpeedSlider).GetPos();
    if (speed != m_nSpeed && m_pDecoderTable) {
        m_nSpeed = speed;
        m_pDecoderTable->SetSpeed(m_nAddress, speed);
        m_pDecoderTable->QueuePacket(m_nAddress, PacketKind::Speed);
        TellClientsLoco(m_nAddress);
    }
    SetDlgItemText(kSpeedText, QString::asprintf("%d", m_nSpeed));
}

void ControlPanelDlg::OnDirection()
{
    if (!m_pDecoderTable)
        return;
    m_nDirection = m_nDirection == 0 ? 1 : 0;
    m_btnDirection.SetArrowDirection(m_nDirection == 0 ? 1 : 0);
    m_pDecoderTable->SetDirection(m_nAddress, m_nDirection);
    m_pDecoderTable->QueuePacket(m_nAddress, PacketKind::Direction);
    InvalidateDlgItem(kDirectionButton, true);
    TellClientsLoco(m_nAddress);
}

void ControlPanelDlg::OnFunctionKey(int slot)
{
    if (!m_pDecoderTable || slot < 0 || slot >= 9)
        return;
    const FunctionKeyRow& row = kFunctionKeys[static_cast<std::size_t>(slot)];
    int& value = m_functions[static_cast<std::size_t>(slot)];
    value = value == 0 ? 1 : 0;
    m_pDecoderTable->SetFunction(m_nAddress, row.number, value);
    m_pDecoderTable->QueuePacket(m_nAddress, row.kind);
    RoundButton& key = FunctionKey(slot);
    key.lit = value != 0;
    key.Invalidate();
    InvalidateDlgItem(row.id, true);
    TellClientsLoco(m_nAddress);
    if (!refreshing_) // RefreshPanel brings the Functions window in line once, at its end
        RefreshFunctionsWindow();
}

void ControlPanelDlg::OnSpeedMode()
{
    if (!m_pDecoderTable)
        return;
    m_nSpeedMode = (m_nSpeedMode + 1) % 3;
    m_nTopStep = TopSpeedStep(m_nSpeedMode);
    m_pDecoderTable->SetSpeedMode(m_nAddress, m_nSpeedMode);
    m_pDecoderTable->QueuePacket(m_nAddress, PacketKind::SpeedMode);
    // The slider and the text show the step the decoder sends from now on:
    // the 14- and 28-step packets cut a higher step to their top.
    DecoderState state;
    if (m_pDecoderTable->GetState(m_nAddress, state))
        m_nSpeed = state.speed;
    m_nSpeed = std::min(m_nSpeed, m_nTopStep);
    SliderCtrl slider = GetSlider(kSpeedSlider);
    slider.SetRange(0, m_nTopStep, false);
    slider.SetPos(m_nTopStep - m_nSpeed, true);
    InvalidateDlgItem(kSpeedSlider, true);
    SetDlgItemInt(kSpeedText, m_nSpeed);
    SetDlgItemInt(kAddressBox, m_nAddress);
    SetDlgItemInt(kModeText, m_nTopStep);
    TellClientsLoco(m_nAddress);
}

void ControlPanelDlg::OnStop()
{
    if (!m_pDecoderTable)
        return;
    m_nSpeed = 0;
    m_pDecoderTable->EmergencyStop(m_nAddress);
    // QueuePacket would rebuild the speed packet first, and that rebuild at
    // step 0 replaces the emergency stop with an ordinary stop before it ever
    // went out. The packet as built is queued instead, three times like any
    // speed packet; the refresh repeats it until the next speed change.
    if (m_pDecoderTable->GetDecoder(m_nAddress) != nullptr)
        m_pDecoderTable->speedQueue.Push(m_nAddress);
    SliderCtrl slider = GetSlider(kSpeedSlider);
    slider.SetRange(0, m_nTopStep, false);
    slider.SetPos(m_nTopStep, true);
    SetDlgItemText(kSpeedText, QString::asprintf("%d", 0));
    TellClientsLoco(m_nAddress);
}

void ControlPanelDlg::RefreshPanel()
{
    DecoderState state;
    if (!m_pDecoderTable || !m_pDecoderTable->GetState(m_nAddress, state))
        return;
    // The keys below are toggled to match the table: no change to tell clients of.
    refreshing_ = true;

    if (state.speedMode != m_nSpeedMode) {
        m_nSpeedMode = state.speedMode;
        m_nTopStep = TopSpeedStep(m_nSpeedMode);
        GetSlider(kSpeedSlider).SetRange(0, m_nTopStep, false);
        InvalidateDlgItem(kSpeedSlider, true);
        SetDlgItemText(kModeText, QString::asprintf("%d", m_nTopStep));
    }
    if (const int sent = std::min(state.speed, m_nTopStep); sent != m_nSpeed) {
        m_nSpeed = sent; // the step the decoder sends in its mode
        GetSlider(kSpeedSlider).SetPos(m_nTopStep - m_nSpeed, true);
        InvalidateDlgItem(kSpeedSlider, true);
        SetDlgItemText(kSpeedText, QString::asprintf("%d", m_nSpeed));
    }
    if (state.direction != m_nDirection)
        OnDirection();
    for (int slot = 0; slot < 9; ++slot)
        if (state.functions[static_cast<std::size_t>(slot)] != m_functions[static_cast<std::size_t>(slot)])
            OnFunctionKey(slot);
    if (state.joystickKind != m_nShownJoystickKind) {
        m_nShownJoystickKind = state.joystickKind;
        SetDlgItemText(kJoystickKindText,
                       m_nShownJoystickKind != 0 ? QStringLiteral("digital") : QStringLiteral("analog"));
    }
    refreshing_ = false;
    RefreshFunctionsWindow();
}

} // namespace railvox
