#pragma once
// RealtimeKit (org.freedesktop.RealtimeKit1) on the D-Bus system bus, or on
// the bus at a given address: the service that raises an ordinary user's
// threads to real time. One client per request; every call blocks for at
// most a second.
#include "platform/system/RealtimeBroker.h"

#include <string>

struct DBusConnection;
struct DBusMessage;

namespace railvox {

class RealtimeKitClient final : public RealtimeBroker {
public:
    // An empty address: the system bus.
    explicit RealtimeKitClient(std::string busAddress = {});
    ~RealtimeKitClient() override;
    RealtimeKitClient(const RealtimeKitClient&) = delete;
    RealtimeKitClient& operator=(const RealtimeKitClient&) = delete;

    bool MaxRealtimePriority(int& level, std::string& why) override;
    bool RunLimitMax(std::int64_t& usec, std::string& why) override;
    bool MakeThreadRealtime(std::uint64_t threadId, std::uint32_t level, std::string& why) override;

private:
    bool Connect(std::string& why);
    // Calls `method` of the service with `args` (type, pointer pairs); the
    // reply, or null with `why` set.
    template <class... Args>
    DBusMessage* Call(const char* interface, const char* method, std::string& why, Args... args);
    bool IntegerProperty(const char* name, std::int64_t& value, std::string& why);

    std::string address_;
    DBusConnection* connection_ = nullptr;
};

} // namespace railvox
