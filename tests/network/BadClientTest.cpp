// Garbage, floods, clients that never read and clients that vanish mid-line:
// each costs only its own connection, and the others are served as before.
#include "LayoutFixture.h"
#include "LoopbackClient.h"
#include "network/DccExSession.h"
#include "network/ThrottleServer.h"
#include "network/WiThrottleSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class BadClients : public ::testing::Test, public LayoutFixture {
protected:
    BadClients()
    {
        TestApplication();
        withrottle = std::make_unique<ThrottleServer>([this] { return std::make_unique<WiThrottleSession>(layout, nullptr); });
        dccex = std::make_unique<ThrottleServer>([this] { return std::make_unique<DccExSession>(layout); });
    }
    void Listen()
    {
        ASSERT_TRUE(withrottle->Listen(QHostAddress(QHostAddress::LocalHost), 0));
        ASSERT_TRUE(dccex->Listen(QHostAddress(QHostAddress::LocalHost), 0));
    }
    // A well-behaved client checks it is still answered at once.
    static void ExpectAnswered(LoopbackClient& client)
    {
        client.Send("<#>");
        const auto lines = client.LinesUntil("<# 50>", std::chrono::seconds(2));
        EXPECT_TRUE(!lines.empty() && lines.back() == "<# 50>");
    }

    std::unique_ptr<ThrottleServer> withrottle;
    std::unique_ptr<ThrottleServer> dccex;
};

TEST_F(BadClients, GarbageIsAnsweredOrIgnoredAndTheConnectionLivesOn)
{
    Listen();
    LoopbackClient phone(withrottle->Port());
    phone.LinesUntil("*10");
    const struct {
        std::string send;
        std::vector<std::string> answer;
    } withrottleCases[] = {
        {"\xff\xfe\xfd\n", {"HMNot a text line: ignored"}},
        {std::string("N\0x\n", 4), {"HMNot a text line: ignored"}},
        {std::string(5000, 'A') + "\n", {"HMLine too long: ignored"}},
        {"hello world\n", {}},
        {"M\n", {}},
        {"MT+\n", {}},
        {"MTA<;>\n", {}},
        {"MT+<;>S3\n", {"HMAddress out of range: "}}, // the key comes before the separator
        {"MTAS3<;>F1x\n", {}}, // not acquired: ignored
        {"MT+S3<;>\n", {}}, // acquired (answers read below)
        {"MTAS3<;>F1x\n", {"HMValue out of range: F1x"}},
        {"MTAS3<;>V\n", {"HMValue out of range: V"}},
        {"MTAS3<;>R-1\n", {"HMValue out of range: R-1"}},
        {"PTA\n", {}},
        {"PTAX\n", {"HMUnknown turnout: "}},
    };
    for (const auto& c : withrottleCases) {
        phone.Send(c.send);
        phone.Send("Nsync\n");
        auto lines = phone.LinesUntil("*10");
        lines.pop_back();
        if (c.send == "MT+S3<;>\n") continue;
        EXPECT_EQ(lines, c.answer) << c.send.substr(0, 20);
    }

    LoopbackClient jmri(dccex->Port());
    const struct {
        std::string send;
        std::vector<std::string> answer;
    } dccexCases[] = {
        {"<t 3 4<#>", {"<X>", "<# 50>"}},
        {"<" + std::string(300, 't') + ">", {"<X>"}},
        {"<\x01\x02>", {"<X>"}},
        {"<\xc3>", {"<X>"}},
        {"<>", {"<X>"}},
        {"<t 99999999999 1 1>", {"<X>"}},
        {"just words\n\n", {}},
    };
    for (const auto& c : dccexCases) {
        jmri.Send(c.send);
        jmri.Send("<c>"); // probe: answered <a 0>
        auto lines = jmri.LinesUntil("<a 0>");
        lines.pop_back();
        EXPECT_EQ(lines, c.answer) << c.send.substr(0, 20);
    }
    EXPECT_EQ(State(3).speed, 0);
}

TEST_F(BadClients, ClientThatVanishesMidLineChangesNothing)
{
    Listen();
    {
        LoopbackClient phone(withrottle->Port());
        phone.LinesUntil("*10");
        phone.Send("MT+S3<;>S3\n");
        phone.LinesUntil("MTAS3<;>s2");
        phone.Send("MTAS3<;>V12"); // no line end: never carried out
        LoopbackClient jmri(dccex->Port());
        jmri.Send("<t 1 3 50 1");
        ExpectAnswered(jmri); // the new '<' drops the half-sent command
    }
    EXPECT_TRUE(PumpUntil([&] { return withrottle->ClientCount() == 0 && dccex->ClientCount() == 0; }));
    EXPECT_EQ(State(3).speed, 0);
}

TEST_F(BadClients, FloodingClientIsDroppedAndOthersAreStillServed)
{
    Listen();
    LoopbackClient calm(dccex->Port());
    LoopbackClient flood(dccex->Port());
    ExpectAnswered(calm);
    std::string burst;
    for (int i = 0; i < 5000; ++i) burst += "<t 1 3 " + std::to_string(i % 100) + " 1>";
    flood.Send(burst);
    EXPECT_TRUE(flood.WaitClosed());
    ExpectAnswered(calm);
    EXPECT_EQ(dccex->ClientCount(), 1);
    // The rate limit let through no more than its burst of commands.
    EXPECT_LE(table.speedQueue.Count(), 3 * 301);
}

// Raw socket with a tiny receive buffer that never reads.
int ConnectNonReader(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int size = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(BadClients, ClientThatNeverReadsIsDroppedAndOthersAreStillServed)
{
    ConnectionLimits limits;
    limits.commandsPerSecond = 1e9; // only the unread answers count here
    limits.commandBurst = 1e9;
    dccex->SetLimits(limits);
    Listen();
    LoopbackClient calm(dccex->Port());
    const int fd = ConnectNonReader(dccex->Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(PumpUntil([&] { return dccex->ClientCount() == 2; }));

    std::string queries;
    for (int i = 0; i < 1000; ++i) queries += "<#>";
    bool dropped = false;
    for (int round = 0; round < 2000 && !dropped; ++round) {
        const ssize_t sent = ::send(fd, queries.data(), queries.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        dropped = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
        PumpUntil([&] { return dccex->ClientCount() < 2; }, std::chrono::milliseconds(5));
        dropped = dropped || dccex->ClientCount() < 2;
    }
    ::close(fd);
    EXPECT_TRUE(dropped);
    ExpectAnswered(calm);
}

TEST_F(BadClients, TwentyFourClientsAtOnce)
{
    Listen();
    std::vector<std::unique_ptr<LoopbackClient>> phones;
    for (int i = 0; i < 24; ++i) // 24 phones: 24 addresses
        phones.push_back(std::make_unique<LoopbackClient>(withrottle->Port(), LoopbackPeer(10 + i)));
    ASSERT_TRUE(PumpUntil([&] { return withrottle->ClientCount() == 24; }));
    for (int i = 0; i < 24; ++i) {
        const std::string key = "S" + std::to_string(10 + i);
        phones[static_cast<std::size_t>(i)]->Send("MT+" + key + "<;>" + key + "\nMTA" + key + "<;>V" + std::to_string(5 * i + 5) + "\n");
    }
    for (int i = 0; i < 24; ++i) {
        const std::string key = "S" + std::to_string(10 + i);
        const auto lines = phones[static_cast<std::size_t>(i)]->LinesUntil("MTA" + key + "<;>V" + std::to_string(5 * i + 5));
        EXPECT_FALSE(lines.empty()) << key;
    }
    for (int i = 0; i < 24; ++i) EXPECT_EQ(layout.Report(10 + i).throttle, 5 * i + 5);
}

TEST_F(BadClients, ServerRefusesClientsBeyondItsLimit)
{
    withrottle->SetMaxClients(2);
    Listen();
    LoopbackClient a(withrottle->Port()), b(withrottle->Port());
    ASSERT_TRUE(PumpUntil([&] { return withrottle->ClientCount() == 2; }));
    for (LoopbackClient* phone : {&a, &b}) {
        phone->Send("NPhone\n"); // identified: nobody takes their place
        phone->LinesUntil("*10");
        phone->LinesUntil("*10");
    }
    LoopbackClient c(withrottle->Port());
    EXPECT_TRUE(c.WaitClosed());
    EXPECT_EQ(withrottle->ClientCount(), 2);
    a.Send("Nstill here\n");
    EXPECT_FALSE(a.LinesUntil("*10").empty());
}

// Sockets held open from a few addresses, idle or sending a byte now and
// then but never a whole command: each address gets only a few slots, a
// throttle from another address takes the place of the longest-waiting held
// one, and a throttle from an attacking address gets in once they time out.
TEST_F(BadClients, HeldSlotsLockNoThrottleOut)
{
    ManualClock clock;
    withrottle = std::make_unique<ThrottleServer>([this] { return std::make_unique<WiThrottleSession>(layout, nullptr); },
                                                  clock.Function());
    dccex = std::make_unique<ThrottleServer>([this] { return std::make_unique<DccExSession>(layout); }, clock.Function());
    Listen();
    std::vector<std::unique_ptr<LoopbackClient>> held;
    for (int peer = 2; peer < 10; ++peer)
        for (int i = 0; i < 12; ++i) {
            held.push_back(std::make_unique<LoopbackClient>(dccex->Port(), LoopbackPeer(peer)));
            if (i % 2) held.back()->Send("<t 1 3"); // a command that never ends
        }
    const auto closed = [&] { return std::count_if(held.begin(), held.end(), [](auto& c) { return !c->Connected(); }); };
    // Eight from each of the eight addresses: the server is full.
    ASSERT_TRUE(PumpUntil([&] { return dccex->ClientCount() == 64 && closed() == 32; })) << dccex->ClientCount();

    LoopbackClient fresh(dccex->Port(), LoopbackPeer(50));
    ExpectAnswered(fresh);
    EXPECT_EQ(dccex->ClientCount(), 64);
    LoopbackClient sameAddress(dccex->Port(), LoopbackPeer(3)); // that address holds its eight
    EXPECT_TRUE(sameAddress.WaitClosed());

    LoopbackClient heartbeatsOnly(withrottle->Port(), LoopbackPeer(60));
    LoopbackClient named(withrottle->Port(), LoopbackPeer(61));
    heartbeatsOnly.Send("*\n");
    named.Send("NPhone\n");
    named.LinesUntil("*10");
    EXPECT_FALSE(named.LinesUntil("*10").empty());

    clock.now += std::chrono::seconds(9);
    dccex->Tick();
    withrottle->Tick();
    EXPECT_EQ(dccex->ClientCount(), 64);
    EXPECT_EQ(withrottle->ClientCount(), 2);
    clock.now += std::chrono::seconds(1); // ten seconds without saying who they are
    dccex->Tick();
    withrottle->Tick();
    EXPECT_EQ(dccex->ClientCount(), 1);
    EXPECT_TRUE(PumpUntil([&] { return closed() == static_cast<long>(held.size()); }));
    EXPECT_TRUE(heartbeatsOnly.WaitClosed());
    EXPECT_TRUE(named.Connected());
    ExpectAnswered(fresh);

    LoopbackClient afterwards(dccex->Port(), LoopbackPeer(3));
    ExpectAnswered(afterwards);
    EXPECT_EQ(dccex->ClientCount(), 2);
}

} // namespace
} // namespace railvox::test
