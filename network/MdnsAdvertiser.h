#pragma once
// Announces services on the local network by multicast DNS through the Avahi
// daemon, so phone throttles find Railvox without typing an address. Where no
// daemon runs nothing is announced and nothing else changes; if the daemon
// starts later while the system bus runs, the services are announced then.
// Name clashes get Avahi's alternative names.
//
// Avahi runs its own thread here; every call into it holds that thread's lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace railvox {

struct MdnsService {
    std::string name; // e.g. "Railvox on pi"
    std::string type; // e.g. "_withrottle._tcp"
    std::uint16_t port = 0;
};

enum class MdnsState {
    Off, // nothing to announce
    NoDaemon, // no Avahi daemon (FailureText may say more)
    Announcing, // registered with the daemon, not yet confirmed
    Announced, // established on the network
    Failed, // the daemon refused (the reason is in FailureText)
};

class MdnsAdvertiser {
public:
    MdnsAdvertiser();
    ~MdnsAdvertiser();
    MdnsAdvertiser(const MdnsAdvertiser&) = delete;
    MdnsAdvertiser& operator=(const MdnsAdvertiser&) = delete;

    // Replaces what is announced; an empty list withdraws everything.
    void Announce(std::vector<MdnsService> services);
    MdnsState State() const { return state_.load(); }
    std::string FailureText() const;

    struct Avahi; // the client, its thread and the entry group
private:
    std::unique_ptr<Avahi> avahi_;
    std::atomic<MdnsState> state_{MdnsState::Off};
};

} // namespace railvox
