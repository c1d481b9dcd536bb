#pragma once
// What the network measuring programs run: the headless station on the
// virtual track at 16457 baud, switched on, every packet on its line
// recorded, and the network service on free loopback ports.
#include "TrackPackets.h"
#include "network/HeadlessStation.h"
#include "network/NetworkService.h"
#include "platform/serial/TrackObserver.h"

#include <cstdio>
#include <string>

namespace railvox::bench {

class VirtualTrackStation final : private TrackObserver {
    TrackHub hub_; // first: the station sends to it until it is gone

public:
    VirtualTrackStation() { hub_.Add(*this); }
    ~VirtualTrackStation() override
    {
        service.Stop();
        station.SwitchOff();
        hub_.Remove(*this);
    }
    VirtualTrackStation(const VirtualTrackStation&) = delete;
    VirtualTrackStation& operator=(const VirtualTrackStation&) = delete;

    // Switches the track on and starts the servers asked for; false (and a
    // message on standard error) when either fails.
    bool Start(bool withrottle, bool dccex)
    {
        if (std::string why; !station.SwitchOn(why)) {
            std::fprintf(stderr, "cannot open the virtual track: %s\n", why.c_str());
            return false;
        }
        return service.Start(LoopbackSettings(withrottle, dccex));
    }

    test::TrackPackets packets; // what left the line
    HeadlessStation station{"virtual", 0, &hub_};
    NetworkService service{station.Table(), station.Power()};

private:
    void OnTrackBytes(std::span<const TrackByte> bytes, int baud) override
    {
        for (const TrackByte& b : bytes) packets.Add(b.lineTimeNs, b.value, baud);
    }
};

} // namespace railvox::bench
