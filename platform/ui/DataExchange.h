#pragma once
// Data exchange between a dialog's controls and its members, in both
// directions: attaching a member object to an existing control, and a radio
// group as the index of its checked button.
namespace railvox {

class ControlAttachment;
class Dialog;

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}
    Dialog& dialog() const { return dialog_; }
    // True when reading the controls into the members, false when writing.
    bool saving() const { return save_; }

private:
    Dialog& dialog_;
    bool save_;
};

// Attaches `member` to control `id` the first time; later exchanges leave it.
void DDX_Control(DataExchange& dx, int id, ControlAttachment& member);

// The radio group that starts at control `firstId` (the buttons that follow
// it in template order up to the next control that starts a group). Saving
// stores the index of the checked button, -1 when none is checked; loading
// checks button `value`, or none when `value` lies outside the group.
void DDX_Radio(DataExchange& dx, int firstId, int& value);

} // namespace railvox
