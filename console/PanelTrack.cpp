#include "console/PanelTrack.h"

#include "platform/serial/TrackObserver.h"
#include "transmit/PortPaths.h"

namespace railvox {

PanelTrack::PanelTrack(SettingsStore& settings, TrackHub* hub)
    : settings_(settings),
      hub_(hub),
      feed_([paths = SettingsPortPaths(settings)](int port) { return paths(port) == "virtual"; })
{
    if (hub_ != nullptr)
        hub_->Add(feed_);
}

PanelTrack::~PanelTrack()
{
    window_.reset();
    if (hub_ != nullptr)
        hub_->Remove(feed_);
}

TrackMonitorWindow& PanelTrack::Open(TrackMonitorWindow::Panel panel)
{
    if (!window_)
        window_ = std::make_unique<TrackMonitorWindow>(settings_, feed_, std::move(panel));
    window_->Open();
    return *window_;
}

} // namespace railvox
