#include "network/MdnsAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <mutex>

namespace railvox {

struct MdnsAdvertiser::Avahi {
    std::atomic<MdnsState>* state = nullptr;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    std::vector<MdnsService> services; // names as announced (after any clash)
    std::string failure;
    mutable std::mutex failureLock;

    void Fail(const std::string& what, int error)
    {
        std::lock_guard lock(failureLock);
        failure = what + ": " + avahi_strerror(error);
        state->store(MdnsState::Failed);
    }

    void Rename()
    {
        for (MdnsService& service : services) {
            char* alternative = avahi_alternative_service_name(service.name.c_str());
            service.name = alternative;
            avahi_free(alternative);
        }
    }

    // Runs on Avahi's thread, or with its lock held.
    void Register(AvahiClient* c)
    {
        if (group) avahi_entry_group_reset(group);
        if (services.empty()) {
            state->store(MdnsState::Off);
            return;
        }
        if (!group) group = avahi_entry_group_new(c, &Avahi::OnGroup, this);
        if (!group) {
            Fail("mDNS entry group", avahi_client_errno(c));
            return;
        }
        for (int attempt = 0; attempt < 10; ++attempt) {
            int error = 0;
            for (const MdnsService& service : services) {
                error = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                      service.name.c_str(), service.type.c_str(), nullptr, nullptr,
                                                      service.port, nullptr);
                if (error < 0) break;
            }
            if (error == AVAHI_ERR_COLLISION) {
                avahi_entry_group_reset(group);
                Rename();
                continue;
            }
            if (error < 0) {
                Fail("mDNS service", error);
                return;
            }
            error = avahi_entry_group_commit(group);
            if (error < 0) {
                Fail("mDNS commit", error);
                return;
            }
            state->store(MdnsState::Announcing);
            return;
        }
        Fail("mDNS service", AVAHI_ERR_COLLISION);
    }

    static void OnGroup(AvahiEntryGroup* g, AvahiEntryGroupState groupState, void* data)
    {
        auto* self = static_cast<Avahi*>(data);
        switch (groupState) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED: self->state->store(MdnsState::Announced); break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            self->Rename();
            self->Register(avahi_entry_group_get_client(g));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE: self->Fail("mDNS announcement", avahi_client_errno(avahi_entry_group_get_client(g))); break;
        default: break;
        }
    }

    static void OnClient(AvahiClient* c, AvahiClientState clientState, void* data)
    {
        auto* self = static_cast<Avahi*>(data);
        switch (clientState) {
        case AVAHI_CLIENT_S_RUNNING: self->Register(c); break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            if (self->group) avahi_entry_group_reset(self->group);
            break;
        case AVAHI_CLIENT_CONNECTING: self->state->store(MdnsState::NoDaemon); break;
        case AVAHI_CLIENT_FAILURE:
            // The daemon went away: wait for it to come back.
            if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
                self->group = nullptr;
                avahi_client_free(c);
                self->client = nullptr;
                self->Connect();
            } else {
                self->Fail("mDNS client", avahi_client_errno(c));
            }
            break;
        }
    }

    void Connect()
    {
        int error = 0;
        state->store(MdnsState::NoDaemon);
        client = avahi_client_new(avahi_threaded_poll_get(poll), AVAHI_CLIENT_NO_FAIL, &Avahi::OnClient, this, &error);
        if (!client) {
            Fail("mDNS client", error);
            // No daemon and no system bus to wait on: nothing to announce with.
            if (error == AVAHI_ERR_NO_DAEMON) state->store(MdnsState::NoDaemon);
        }
    }
};

MdnsAdvertiser::MdnsAdvertiser() : avahi_(std::make_unique<Avahi>())
{
    avahi_->state = &state_;
}

MdnsAdvertiser::~MdnsAdvertiser()
{
    if (avahi_->poll) {
        avahi_threaded_poll_stop(avahi_->poll);
        if (avahi_->client) avahi_client_free(avahi_->client); // frees the group too
        avahi_threaded_poll_free(avahi_->poll);
    }
}

void MdnsAdvertiser::Announce(std::vector<MdnsService> services)
{
    if (!avahi_->poll) {
        if (services.empty()) return;
        avahi_->poll = avahi_threaded_poll_new();
        if (!avahi_->poll) {
            avahi_->Fail("mDNS thread", AVAHI_ERR_NO_MEMORY);
            return;
        }
        avahi_->services = std::move(services);
        avahi_->Connect();
        if (avahi_threaded_poll_start(avahi_->poll) < 0) avahi_->Fail("mDNS thread", AVAHI_ERR_FAILURE);
        return;
    }
    avahi_threaded_poll_lock(avahi_->poll);
    avahi_->services = std::move(services);
    if (avahi_->client && avahi_client_get_state(avahi_->client) == AVAHI_CLIENT_S_RUNNING)
        avahi_->Register(avahi_->client);
    else if (avahi_->services.empty())
        state_.store(MdnsState::Off);
    avahi_threaded_poll_unlock(avahi_->poll);
}

std::string MdnsAdvertiser::FailureText() const
{
    std::lock_guard lock(avahi_->failureLock);
    return avahi_->failure;
}

} // namespace railvox
