#pragma once
// The modeless "Functions" window (template 136): a round key for every
// function of the panel's decoder, F0 (FL) to F28 on the first page and F29
// to F68 on the second, lit while the function is on. Its title names the
// decoder ("Functions - Loco 3").
//
// A key toggles its function in the table and queues the packet that carries
// it, as the panel's own keys do, then tells the panel. The table is the
// authority: Refresh reads the panel's address and that decoder's functions
// back into the keys (without queueing anything), so the panel calls it
// whenever its decoder or its functions may have changed, whoever changed
// them (the panel's keys, joysticks, network clients).
//
// One window for the run: Open builds it the first time and shows and raises
// it; Close (the close box, Esc) only hides it. Its placement is stored under
// "Settings"/"FunctionsDlg" and restored when "Interface"/"version" reads 15.
#include "controls/PillButton.h"
#include "controls/RoundButton.h"
#include "decoders/DecoderLimits.h"
#include "console/PanelSideWindow.h"

#include <array>
#include <functional>

namespace railvox {

class DecoderTable;
class SettingsStore;

class FunctionsWindow final : public PanelSideWindow {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 136;
    static constexpr const char* kPlacementKey = "FunctionsDlg";
    // The first page holds F0..kLastOnFirstPage, the second the rest.
    static constexpr int kLastOnFirstPage = 28;

    struct Panel {
        // The panel's table; null once the panel has let go of it.
        std::function<DecoderTable*()> table;
        // The address the panel shows.
        std::function<int()> address;
        // Told after a key changed `function` of decoder `address`.
        std::function<void(int address, int function)> changed;
    };

    // `store` must outlive the window.
    FunctionsWindow(SettingsStore& store, Panel panel, QWidget* parent = nullptr);
    ~FunctionsWindow() override;

    // Builds the window the first time, brings it up to date, shows and
    // raises it. Without a stored placement it first opens beside `owner`, clear of
    // `other` (another window of the owner's; may be null).
    void Open(QWidget* owner = nullptr, const QWidget* other = nullptr);
    // Follows the panel's address and shows its decoder's functions.
    void Refresh();

    // The key of function `function` (0..kLastFunction) was pressed.
    void OnFunctionKey(int function);
    // Page 0 (F0..F28) or 1 (F29..F68).
    void ShowPage(int page);
    int Page() const { return page_; }
    // The address shown; -1 before the first Refresh.
    int Address() const { return address_; }
    const RoundButton& Key(int function) const { return keys_.at(static_cast<std::size_t>(function)); }

    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    DecoderTable* Table() const;
    void ShowKey(int function, bool on);

    Panel panel_;
    std::array<RoundButton, kLastFunction + 1> keys_;
    std::array<PillButton, 2> pageButtons_;
    int page_ = 0;
    int address_ = -1;
};

} // namespace railvox
