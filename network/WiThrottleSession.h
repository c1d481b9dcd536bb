#pragma once
// The WiThrottle protocol (version 2.0) as phone throttles speak it, for one
// client: greeting, name and id, heartbeat, multi-throttles with acquire,
// release and actions on one locomotive or on all of a throttle's ('*'),
// turnouts LT1..LT64, track power and quit.
//
// Decisions: a locomotive may be held by several clients at once (no steal
// question); every change to a held locomotive, whoever made it, is reported
// to each holder as the lines that differ from what it was last told. Long
// addresses start at 128 (L3 is refused: the decoder record of 3 is short
// address 3). M*A*<;>X, every throttle's every locomotive, is the emergency
// stop of every locomotive on the layout, the DCC broadcast stop first.
// Function keys F0..F28 (the protocol's range, each labelled in the acquire
// answer) toggle on press (F1n) and ignore the release (F0n); f1n and f0n
// set them. F29 and above are accepted and reported off. Refused commands are answered with an
// HM message; lines the protocol does not know are ignored. Release and quit
// leave the locomotives as they are (one released at a standstill leaves the
// refresh cycle unless held elsewhere); a silent client under heartbeat
// monitoring gets its locomotives stopped (emergency stop) once it has been
// silent longer than the interval, and is dropped after three intervals.
#include "network/CommandFramer.h"
#include "network/ThrottleSession.h"

#include <map>
#include <vector>

namespace railvox {

struct WiThrottleOptions {
    int heartbeatSeconds = 10;
    std::size_t maxLineLength = 1024;
    std::size_t maxLocosPerClient = 32;
    std::string serverDescription = "Railvox"; // the greeting's Ht line
};

class WiThrottleSession final : public ThrottleSession {
public:
    WiThrottleSession(LayoutControl& layout, SteadyClock clock, WiThrottleOptions options = {});
    ~WiThrottleSession() override;

    void Start() override;
    void Feed(std::string_view bytes) override;
    bool Tick(std::chrono::steady_clock::time_point now) override;

    const std::string& Name() const { return name_; }
    const std::string& Id() const { return id_; }

    void OnLocoChanged(const LayoutListener* origin, int address) override;
    void OnSwitchChanged(const LayoutListener* origin, int number) override;
    void OnPowerChanged(const LayoutListener* origin) override;

private:
    struct Held {
        std::string key; // as the client wrote it: S3, L341
        int address = 0;
        LocoReport told; // what the client was last told
    };

    void Handle(std::string_view line);
    void HandleThrottle(std::string_view line);
    void Acquire(char throttle, std::string_view key);
    void Release(char throttle, std::string_view key);
    void Act(char throttle, std::string_view key, std::string_view action);
    void ActOn(char throttle, Held& loco, std::string_view action);
    void HandleTurnout(std::string_view line);
    void HandlePower(std::string_view line);
    void SendLoco(char throttle, Held& loco, bool all);
    void StopAll();
    bool HasRoomFor(const std::string& key, int address);

    SteadyClock clock_;
    WiThrottleOptions options_;
    LineFramer framer_;
    std::string name_;
    std::string id_;
    std::map<char, std::vector<Held>> throttles_;
    bool monitoring_ = false;
    bool stopped_ = false; // the heartbeat stop has been made since the client last spoke
    std::chrono::steady_clock::time_point lastHeard_;
};

} // namespace railvox
