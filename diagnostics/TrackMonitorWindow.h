#pragma once
// The modeless "Track Monitor" window: what is on the rails. A plot of the
// last two minutes above a list of the packets (time, bytes, verdict,
// meaning), an address filter (the panel's address, or all), Pause, Clear,
// Copy and Save. It takes its packets from a TrackMonitorFeed every 200 ms,
// in one batch, while it is shown; closing it stops the collecting, and
// what it holds stays for the next opening. It remembers its placement under
// "Settings"/"TrackDlg" and restores it when "Interface"/"version" reads 15.
#include "diagnostics/TrackMonitorModel.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace railvox {

class SettingsStore;
class TrackMonitorFeed;
class TrackPacketTable;
class TrackPlot;

class TrackMonitorWindow final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kUpdateMs = 200;
    static constexpr const char* kPlacementKey = "TrackDlg";

    struct Panel {
        // The address the panel shows, for the filter.
        std::function<int()> address;
        // How a locomotive's baseline speed packets are read.
        std::function<BaselineSteps(int loco)> stepsOf;
    };

    TrackMonitorWindow(SettingsStore& store, TrackMonitorFeed& feed, Panel panel, QWidget* parent = nullptr,
                       std::size_t capacity = TrackMonitorModel::kCapacity);
    ~TrackMonitorWindow() override;

    // Shows the window (restoring its placement the first time) and starts collecting.
    void Open();

    // The filter choices, as the list offers them.
    enum class FilterChoice { PanelAddress = 0,
                              All = 1 };
    void SetFilterChoice(FilterChoice choice);
    void SetPaused(bool paused);
    void ClearPackets();
    // Copies the selected rows as text lines.
    void CopySelection();
    // Writes the shown packets as a raw serial capture; false with `error` set
    // when the file cannot be written.
    bool SaveCapture(const QString& path, QString& error);

    // Takes the feed's packets now, as the timer does.
    void Update();
    // Set by tests: the clock the plot runs to.
    void UseClock(std::function<std::int64_t()> nowNs) { nowNs_ = std::move(nowNs); }

    const TrackMonitorModel& Model() const { return model_; }
    QTableView* View() const { return view_; }
    TrackPlot* Plot() const { return plot_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnSave();
    void ShowStatus();
    void ApplyFilter();

    SettingsStore& store_;
    TrackMonitorFeed& feed_;
    Panel panel_;
    TrackMonitorModel model_;
    std::function<std::int64_t()> nowNs_;
    bool placed_ = false;
    std::int64_t shownSecond_ = -1; // when the plot and status were last redrawn

    TrackPlot* plot_ = nullptr;
    QTableView* view_ = nullptr;
    TrackPacketTable* table_ = nullptr;
    QComboBox* filter_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace railvox
