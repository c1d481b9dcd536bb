#pragma once
// The modeless "Program on Main" dialog (template 137): writes one CV of one
// decoder on the main track, a whole byte or one bit, through the table
// (which sends it as a burst of identical packets and writes the trace line).
// It says plainly that nothing can be read back, so no write is verified.
//
// Write reads the fields (CvWriteRequest.h): the first bad one is named in
// the status line and in a tip below it, gets the focus, and nothing is
// sent; what the operator typed stays. Before CV 1, 17, 18 or 29 the
// operator is asked to confirm. After a write the status line says what was
// sent ("Sent: CV 29 = 6 to address 3 (4 times, not verified)").
//
// One dialog for the run: Open builds it the first time; opened while hidden
// it takes the panel's address into the address field. Close (the button,
// the close box, Esc) only hides it. Its placement is stored under
// "Settings"/"ProgramDlg" and restored when "Interface"/"version" reads 15.
#include "console/CvWriteRequest.h"
#include "controls/PillButton.h"
#include "console/PanelSideWindow.h"

#include <functional>

namespace railvox {

class DecoderTable;
class SettingsStore;

class ProgramOnMainDlg final : public PanelSideWindow {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 137;
    static constexpr const char* kPlacementKey = "ProgramDlg";

    struct Panel {
        // The panel's table; null once the panel has let go of it.
        std::function<DecoderTable*()> table;
        // The address the panel shows: the address field's default.
        std::function<int()> address;
        // Asks the operator `question` before a write that changes how the
        // decoder is addressed; true to write. Unset: a message box asks.
        std::function<bool(const QString& question)> confirm;
        // Whether the interface is on, so that a write goes out at once.
        // Unset: taken as on.
        std::function<bool()> interfaceOn;
    };

    // `store` must outlive the dialog.
    ProgramOnMainDlg(SettingsStore& store, Panel panel, QWidget* parent = nullptr);
    ~ProgramOnMainDlg() override;

    // Builds the dialog the first time, shows and raises it. Without a
    // stored placement it first opens beside `owner`, clear of
    // `other` (another window of the owner's; may be null).
    void Open(QWidget* owner = nullptr, const QWidget* other = nullptr);

    // The Write button.
    void OnWrite();
    // The Byte and Bit radio buttons: which fields take part.
    void ShowMode(bool bitWrite);

    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    DecoderTable* Table() const;
    bool Confirm(const QString& question);
    void ShowStatus(const QString& text);
    void Refuse(const CvFieldError& error);

    Panel panel_;
    PillButton writeButton_;
    PillButton closeButton_;
    int mode_ = 0; // radio index: 0 byte, 1 bit
    int bitValue_ = 0; // radio index: the bit's value
};

} // namespace railvox
