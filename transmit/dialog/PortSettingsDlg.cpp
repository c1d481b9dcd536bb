#include "transmit/dialog/PortSettingsDlg.h"

#include <QComboBox>

#include "platform/settings/SettingsStore.h"
#include "platform/ui/ControlWrappers.h"
#include "resources/ResourceError.h"
#include "transmit/PortPaths.h"

namespace railvox {

namespace {

constexpr int kTemplate = 134;
constexpr int kComm1 = 1018; // to 1021 for Comm 4
constexpr int kBaud16457 = 1022;
constexpr int kBaud19200 = 1023;
constexpr int kDevice = 1060; // editable list of devices
constexpr int kDeviceStatus = 1061; // what the device will do
constexpr int kBaudWarning = 1062; // under the baud choice, for 19200
constexpr const char* kSection = "Interface";

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

PortSettingsDlg::PortSettingsDlg(SettingsStore& store, QWidget* parent, SerialDeviceProbe probe)
    : Dialog(kTemplate, parent), store(store), probe(std::move(probe))
{
    if (!okButton.LoadBitmaps(QStringLiteral("OKU"), QStringLiteral("OKD"), QStringLiteral("OKF")) ||
        !cancelButton.LoadBitmaps(QStringLiteral("CANCELU"), QStringLiteral("CANCELD"), QStringLiteral("CANCELF")))
        throw ResourceError("the pictures of the Port Settings buttons (OK*, CANCEL*) are missing");

    comIndex = store.GetProfileInt(kSection, "com", 0);
    baudIndex = store.GetProfileInt(kSection, "baud", 0);
    for (int port = 1; port <= 4; ++port) {
        std::string path = store.GetProfileString(kSection, PortPathKey(port), DefaultPortPath(port));
        devicePaths[static_cast<std::size_t>(port - 1)] = path.empty() ? DefaultPortPath(port) : path;
    }

    for (int i = 0; i < 4; ++i)
        MapCommand(kComm1 + i, Notify::Clicked, [this, i] { OnComm(i); });
    MapCommand(kBaud16457, Notify::Clicked, [this] { OnBaud(0); });
    MapCommand(kBaud19200, Notify::Clicked, [this] { OnBaud(1); });
    MapCommand(kDevice, Notify::SelChange, [this] { OnDeviceChanged(true); });
    MapCommand(kDevice, Notify::EditChange, [this] { OnDeviceChanged(false); });
}

void PortSettingsDlg::DoDataExchange(DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
    DDX_Radio(dx, kComm1, comIndex);
    DDX_Radio(dx, kBaud16457, baudIndex);
}

bool PortSettingsDlg::OnInitDialog()
{
    cancelButton.SubclassDlgItem(IDCANCEL, this);
    cancelButton.SizeToContent();
    okButton.SubclassDlgItem(IDOK, this);
    okButton.SizeToContent();

    QStringList choices;
    for (const std::string& path : probe.ListDevices())
        choices << Text(path);
    for (const std::string& path : devicePaths)
        if (!choices.contains(Text(path)) && path != SerialDeviceProbe::VirtualTrack())
            choices << Text(path);
    choices << Text(SerialDeviceProbe::VirtualTrack());
    GetComboBox(kDevice).AddStrings(choices);

    Dialog::OnInitDialog();
    ShowDevice();
    ShowBaudWarning();
    return true;
}

void PortSettingsDlg::OnOK()
{
    if (ComIsValid())
        TakeDeviceText();
    Dialog::OnOK();
    SaveSettings();
}

void PortSettingsDlg::SaveSettings()
{
    store.WriteProfileInt(kSection, "com", comIndex);
    store.WriteProfileInt(kSection, "baud", baudIndex);
    for (int i = 0; i < 4; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (!deviceChanged[slot])
            continue;
        store.WriteProfileString(kSection, PortPathKey(i + 1), devicePaths[slot]);
        deviceChanged[slot] = false;
    }
}

void PortSettingsDlg::OnComm(int index)
{
    comIndex = index;
    SaveSettings();
    ShowDevice();
}

void PortSettingsDlg::OnBaud(int index)
{
    baudIndex = index;
    SaveSettings();
    ShowBaudWarning();
}

// At 19200 baud the DCC 1-halves last 52.08 us against a 52 us minimum: an
// adapter clock 0.3 % fast makes them too short for decoders.
void PortSettingsDlg::ShowBaudWarning()
{
    SetDlgItemText(kBaudWarning, baudIndex == 1 ? QStringLiteral("little timing margin: use 16457 where the adapter can")
                                                : QString());
}

// A device chosen from the list is stored at once, like a click; a typed one
// with the next click or OK.
void PortSettingsDlg::OnDeviceChanged(bool chosenFromList)
{
    if (!ComIsValid())
        return;
    TakeDeviceText();
    if (chosenFromList)
        SaveSettings();
    ShowDeviceStatus();
}

// The device text as the port's path; an emptied field stands for the
// port's default device.
void PortSettingsDlg::TakeDeviceText()
{
    std::string path = GetDlgItemText(kDevice).trimmed().toStdString();
    if (path.empty())
        path = DefaultPortPath(comIndex + 1);
    const auto slot = static_cast<std::size_t>(comIndex);
    if (path != devicePaths[slot]) {
        devicePaths[slot] = path;
        deviceChanged[slot] = true;
    }
}

void PortSettingsDlg::ShowDevice()
{
    EnableDlgItem(kDevice, ComIsValid());
    SetDlgItemText(kDevice, ComIsValid() ? Text(devicePaths[static_cast<std::size_t>(comIndex)]) : QString());
    ShowDeviceStatus();
}

void PortSettingsDlg::ShowDeviceStatus()
{
    if (!ComIsValid()) {
        SetDlgItemText(kDeviceStatus, QStringLiteral("Choose a serial port."));
        return;
    }
    const std::string shown = GetDlgItemText(kDevice).trimmed().toStdString();
    const std::string path = shown.empty() ? DefaultPortPath(comIndex + 1) : shown;
    SetDlgItemText(kDeviceStatus, Text(DescribeDevice(path, probe.Check(path))));
}

} // namespace railvox
