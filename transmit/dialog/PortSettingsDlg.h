#pragma once
// The "Port Settings" dialog: which serial port (Comm 1 to Comm 4) and which
// baud rate (16457 or 19200) the track interface uses, and which device each
// port opens. It only stores the choice ("Interface"/"com", "baud" and
// "port1" to "port4"); the console reads it at the next switch-on.
//
// Every radio click and OK store the port, the rate and any device path
// changed since the last store; choosing a device from the list stores at
// once, a typed path at the next click or at OK. Cancel stores nothing more.
// Below the device the dialog says plainly whether it will open; below
// the baud choice, that 19200 leaves little timing margin.

#include <array>
#include <string>

#include "platform/ui/BitmapButton.h"
#include "platform/ui/Dialog.h"
#include "transmit/dialog/SerialDeviceProbe.h"

namespace railvox {

class SettingsStore;

class PortSettingsDlg : public Dialog {
public:
    // Reads "com" and "baud" (and the device paths) from `store`, which
    // must outlive the dialog. Throws ResourceError when a picture of the
    // OK or Cancel button is missing.
    explicit PortSettingsDlg(SettingsStore& store, QWidget* parent = nullptr,
                             SerialDeviceProbe probe = SerialDeviceProbe());

    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // Writes "com", then "baud", then the changed device paths.
    void SaveSettings();

    // The device path shown for port `index` (0 to 3).
    const std::string& DevicePath(int index) const { return devicePaths.at(static_cast<std::size_t>(index)); }

    BitmapButton okButton;
    BitmapButton cancelButton;
    int comIndex = 0; // 0 to 3 for COM1 to COM4, -1 for none
    int baudIndex = 0; // 0 for 16457, 1 for 19200, -1 for none

private:
    bool ComIsValid() const { return comIndex >= 0 && comIndex < 4; }
    void OnComm(int index);
    void OnBaud(int index);
    void OnDeviceChanged(bool chosenFromList);
    void TakeDeviceText();
    void ShowDevice();
    void ShowDeviceStatus();
    void ShowBaudWarning();

    SettingsStore& store;
    SerialDeviceProbe probe;
    std::array<std::string, 4> devicePaths;
    std::array<bool, 4> deviceChanged{};
};

} // namespace railvox
