#include "platform/system/RealtimeKitClient.h"

#include <dbus/dbus.h>

#include <memory>
#include <utility>

namespace railvox {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
constexpr int kCallTimeoutMs = 1000;

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A DBusError that frees itself.
struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    std::string Text() const { return error.message ? error.message : "unknown error"; }
};

} // namespace

RealtimeKitClient::RealtimeKitClient(std::string busAddress) : address_(std::move(busAddress)) {}

RealtimeKitClient::~RealtimeKitClient()
{
    if (connection_) {
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
    }
}

bool RealtimeKitClient::Connect(std::string& why)
{
    if (connection_)
        return true;
    Error error;
    if (address_.empty()) {
        connection_ = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error.error);
    } else {
        connection_ = dbus_connection_open_private(address_.c_str(), &error.error);
        if (connection_ && !dbus_bus_register(connection_, &error.error)) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
    }
    if (!connection_) {
        why = (address_.empty() ? std::string("no system bus: ") : "no bus at " + address_ + ": ") + error.Text();
        return false;
    }
    // A bus that goes away must not end the program.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    return true;
}

template <class... Args>
DBusMessage* RealtimeKitClient::Call(const char* interface, const char* method, std::string& why, Args... args)
{
    if (!Connect(why))
        return nullptr;
    Message call(dbus_message_new_method_call(kService, kPath, interface, method));
    if (!call || !dbus_message_append_args(call.get(), args..., DBUS_TYPE_INVALID)) {
        why = "out of memory";
        return nullptr;
    }
    Error error;
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(connection_, call.get(), kCallTimeoutMs, &error.error);
    if (!reply)
        why = error.Text();
    return reply;
}

bool RealtimeKitClient::IntegerProperty(const char* name, std::int64_t& value, std::string& why)
{
    const char* interface = kInterface;
    Message reply(Call("org.freedesktop.DBus.Properties", "Get", why, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                       &name));
    if (!reply)
        return false;
    DBusMessageIter iter, variant;
    if (!dbus_message_iter_init(reply.get(), &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT) {
        why = std::string("no value for ") + name;
        return false;
    }
    dbus_message_iter_recurse(&iter, &variant);
    switch (dbus_message_iter_get_arg_type(&variant)) {
    case DBUS_TYPE_INT32: {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&variant, &v);
        value = v;
        return true;
    }
    case DBUS_TYPE_INT64: {
        dbus_int64_t v = 0;
        dbus_message_iter_get_basic(&variant, &v);
        value = v;
        return true;
    }
    default:
        why = std::string("no number for ") + name;
        return false;
    }
}

bool RealtimeKitClient::MaxRealtimePriority(int& level, std::string& why)
{
    std::int64_t value = 0;
    if (!IntegerProperty("MaxRealtimePriority", value, why))
        return false;
    level = static_cast<int>(value);
    return true;
}

bool RealtimeKitClient::RunLimitMax(std::int64_t& usec, std::string& why)
{
    return IntegerProperty("RTTimeUSecMax", usec, why);
}

bool RealtimeKitClient::MakeThreadRealtime(std::uint64_t threadId, std::uint32_t level, std::string& why)
{
    dbus_uint64_t thread = threadId;
    dbus_uint32_t priority = level;
    Message reply(Call(kInterface, "MakeThreadRealtime", why, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority));
    return reply != nullptr;
}

} // namespace railvox
