// The RealtimeKit client against a stand-in for the service on a private
// bus of its own (a dbus-daemon started for the test).
#include "platform/system/RealtimeKitClient.h"

#include <dbus/dbus.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace railvox {
namespace {

using ::testing::HasSubstr;

// A session dbus-daemon of the test's own; its address is empty when it did
// not start.
class PrivateBus {
public:
    PrivateBus()
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buffer[512];
        std::string line;
        ssize_t n = 0;
        while (line.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        address_ = line.substr(0, line.find('\n'));
    }
    ~PrivateBus()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Answers as RealtimeKit does: its two limits as properties, and
// MakeThreadRealtime, which it records (or refuses).
class FakeRealtimeKitService {
public:
    explicit FakeRealtimeKitService(const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && dbus_bus_register(connection_, &error) &&
            dbus_bus_request_name(connection_, "org.freedesktop.RealtimeKit1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            thread_ = std::thread([this] { Serve(); });
        dbus_error_free(&error);
    }
    ~FakeRealtimeKitService()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool Running() const { return thread_.joinable(); }

    std::string Calls() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }

    std::string refusal; // set before the client calls: MakeThreadRealtime is refused with it

private:
    void Serve()
    {
        while (!stop_.load()) {
            dbus_connection_read_write(connection_, 20);
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                Answer(message);
                dbus_message_unref(message);
            }
        }
    }

    void Answer(DBusMessage* message)
    {
        DBusMessage* reply = nullptr;
        DBusError error;
        dbus_error_init(&error);
        if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get")) {
            const char* interface = nullptr;
            const char* name = nullptr;
            dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                  DBUS_TYPE_INVALID);
            reply = dbus_message_new_method_return(message);
            DBusMessageIter iter, variant;
            dbus_message_iter_init_append(reply, &iter);
            if (name && std::string(name) == "MaxRealtimePriority") {
                dbus_int32_t level = 17;
                dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "i", &variant);
                dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &level);
            } else {
                dbus_int64_t usec = 150'000;
                dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "x", &variant);
                dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT64, &usec);
            }
            dbus_message_iter_close_container(&iter, &variant);
        } else if (dbus_message_is_method_call(message, "org.freedesktop.RealtimeKit1", "MakeThreadRealtime")) {
            dbus_uint64_t thread = 0;
            dbus_uint32_t level = 0;
            if (!dbus_message_get_args(message, &error, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &level,
                                       DBUS_TYPE_INVALID)) {
                reply = dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "wrong arguments");
            } else {
                {
                    std::lock_guard guard(lock_);
                    calls_ += "MakeThreadRealtime " + std::to_string(thread) + " " + std::to_string(level) + ";";
                }
                reply = refusal.empty() ? dbus_message_new_method_return(message)
                                        : dbus_message_new_error(message, DBUS_ERROR_ACCESS_DENIED, refusal.c_str());
            }
        }
        dbus_error_free(&error);
        if (reply) {
            dbus_connection_send(connection_, reply, nullptr);
            dbus_connection_flush(connection_);
            dbus_message_unref(reply);
        }
    }

    DBusConnection* connection_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::string calls_;
    std::thread thread_;
};

class RealtimeKitClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus.Address().empty())
            GTEST_SKIP() << "dbus-daemon did not start";
    }
    PrivateBus bus;
};

TEST_F(RealtimeKitClientTest, ReadsTheServicesLimitsAndAsksForTheThreadAndLevelGiven)
{
    FakeRealtimeKitService service(bus.Address());
    ASSERT_TRUE(service.Running());
    RealtimeKitClient client(bus.Address());
    std::string why;
    int level = 0;
    std::int64_t usec = 0;
    ASSERT_TRUE(client.MaxRealtimePriority(level, why)) << why;
    EXPECT_EQ(level, 17);
    ASSERT_TRUE(client.RunLimitMax(usec, why)) << why;
    EXPECT_EQ(usec, 150'000);
    ASSERT_TRUE(client.MakeThreadRealtime(123456789012ULL, 17, why)) << why;
    EXPECT_EQ(service.Calls(), "MakeThreadRealtime 123456789012 17;");
}

TEST_F(RealtimeKitClientTest, ARefusalOrAMissingServiceOrBusIsAnsweredWithItsReason)
{
    {
        FakeRealtimeKitService service(bus.Address());
        service.refusal = "Not allowed for the test";
        ASSERT_TRUE(service.Running());
        RealtimeKitClient client(bus.Address());
        std::string why;
        EXPECT_FALSE(client.MakeThreadRealtime(1, 10, why));
        EXPECT_EQ(why, "Not allowed for the test");
    }
    {
        RealtimeKitClient client(bus.Address()); // the bus, without the service
        std::string why;
        int level = 0;
        EXPECT_FALSE(client.MaxRealtimePriority(level, why));
        EXPECT_THAT(why, HasSubstr("org.freedesktop.RealtimeKit1"));
    }
    {
        RealtimeKitClient client("unix:path=/nonexistent/railvox-test-bus");
        std::string why;
        int level = 0;
        EXPECT_FALSE(client.MaxRealtimePriority(level, why));
        EXPECT_THAT(why, HasSubstr("no bus at unix:path=/nonexistent/railvox-test-bus"));
    }
}

} // namespace
} // namespace railvox
