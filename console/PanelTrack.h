#pragma once
// The panel's Track window and the feed it reads: the feed is told every
// port the panel's interface opens (and what is handed to it) and listens to
// the virtual track's hub; the window is made the first time the operator
// opens it and kept for the rest of the run.
#include "diagnostics/TrackMonitorFeed.h"
#include "diagnostics/TrackMonitorWindow.h"

#include <memory>

namespace railvox {

class SettingsStore;
class TrackHub;

class PanelTrack {
public:
    // `hub` (may be null) and `settings` must outlive this.
    PanelTrack(SettingsStore& settings, TrackHub* hub);
    ~PanelTrack();
    PanelTrack(const PanelTrack&) = delete;
    PanelTrack& operator=(const PanelTrack&) = delete;

    TrackMonitorFeed& Feed() { return feed_; }
    // Makes the window the first time, then shows it.
    TrackMonitorWindow& Open(TrackMonitorWindow::Panel panel);
    TrackMonitorWindow* Window() const { return window_.get(); }

private:
    SettingsStore& settings_;
    TrackHub* hub_;
    TrackMonitorFeed feed_;
    std::unique_ptr<TrackMonitorWindow> window_;
};

} // namespace railvox
