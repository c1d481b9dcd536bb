// The service as the panel uses it: both protocols over one layout, changes
// reaching every client, the panel told of clients' changes, start failures.
#include "ServiceFixture.h"

#include "network/MdnsAdvertiser.h"

#include <gmock/gmock.h>

#include <QSignalSpy>
#include <QTcpServer>

#include <thread>

namespace railvox::test {
namespace {

using ::testing::ElementsAre;

class Service : public ServiceFixture {};

TEST_F(Service, ChangesReachTheOtherClientsWhoeverMadeThem)
{
    StartUp();
    power.on = true;
    StartService(true, true);
    std::vector<int> panelTold;
    service->SetLocoChangedCallback([&](int address) { panelTold.push_back(address); });
    LoopbackClient phone(service->WiThrottlePort());
    LoopbackClient jmri(service->DccExPort());
    phone.LinesUntil("*10");
    phone.Send("MT+S3<;>S3\n");
    phone.LinesUntil("MTAS3<;>s2");

    jmri.Send("<t 1 3 63 0>"); // DCC-EX drives the phone's locomotive
    EXPECT_THAT(jmri.Lines(2), ElementsAre("<T 1 63 0>", "<l 3 0 64 0>"));
    EXPECT_THAT(phone.Lines(2), ElementsAre("MTAS3<;>R0", "MTAS3<;>V63"));

    phone.Send("MTAS3<;>F10\nPTA2LT9\n");
    EXPECT_THAT(phone.Lines(2), ElementsAre("MTAS3<;>F10", "PTA4LT9"));
    EXPECT_THAT(jmri.Lines(2), ElementsAre("<l 3 0 64 1>", "<H 9 1>"));

    // A basic accessory command with switch 6's own output sets switch 6: kept, and told to all.
    jmri.Send("<a 6 1 0>");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<H 6 1>"));
    EXPECT_THAT(phone.Lines(1), ElementsAre("PTA4LT6"));
    {
        LoopbackClient later(service->WiThrottlePort());
        const auto greeting = later.LinesUntil("*10");
        ASSERT_GE(greeting.size(), 2u);
        EXPECT_THAT(greeting[greeting.size() - 2], ::testing::HasSubstr("]\\[LT6}|{Switch 6}|{4]"));
    }

    jmri.Send("<0>");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<p0>"));
    EXPECT_THAT(phone.Lines(1), ElementsAre("PPA0"));
    EXPECT_THAT(panelTold, ElementsAre(3, 3, 3)); // direction, speed, FL

    // The panel's own change: every client hears of it, the panel is not told back.
    table.SetSpeed(3, 20);
    table.QueuePacket(3, PacketKind::Speed);
    service->NotifyLocoChanged(3);
    EXPECT_THAT(phone.Lines(1), ElementsAre("MTAS3<;>V90"));
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<l 3 0 91 1>"));
    EXPECT_EQ(panelTold.size(), 3u);
}

TEST_F(Service, CountsClientsAndNamesTheAddressToConnectTo)
{
    StartService(true, true);
    QSignalSpy counts(service.get(), &NetworkService::clientCountChanged);
    EXPECT_EQ(service->ConnectAddress(), "127.0.0.1");
    {
        LoopbackClient a(service->WiThrottlePort()), b(service->DccExPort());
        ASSERT_TRUE(PumpUntil([&] { return service->ClientCount() == 2; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return service->ClientCount() == 0; }));
    ASSERT_GE(counts.size(), 4);
    EXPECT_EQ(counts.last().at(0).toInt(), 0);
    service->Stop();
    EXPECT_FALSE(service->IsRunning());
    EXPECT_EQ(service->WiThrottlePort(), 0);
}

TEST_F(Service, PortInUseIsReportedAndNothingIsLeftRunning)
{
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress(QHostAddress::LocalHost), 0));
    NetworkService taken(table, power);
    NetworkSettings settings;
    settings.withrottlePort = 0;
    settings.dccexPort = occupier.serverPort();
    settings.localOnly = true;
    QString error;
    EXPECT_FALSE(taken.Start(settings, &error));
    EXPECT_TRUE(error.startsWith(QString("DCC-EX port %1: ").arg(occupier.serverPort()))) << error.toStdString();
    EXPECT_FALSE(taken.IsRunning());
    EXPECT_EQ(taken.WiThrottlePort(), 0);
}

TEST_F(Service, PowerThatCannotBeSwitchedOnIsReportedAsOff)
{
    power.opens = false;
    StartService(true, true);
    LoopbackClient phone(service->WiThrottlePort());
    LoopbackClient jmri(service->DccExPort());
    phone.LinesUntil("*10");
    jmri.Send("<1>");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<p0>"));
    // Nothing changed: only the client that asked is answered (the phone's next lines show it).
    phone.Send("PPA1\n");
    EXPECT_THAT(phone.Lines(2), ElementsAre("PPA0", "HMTrack power could not be switched on"));
    EXPECT_EQ(power.onCalls, 2);
}

// A power change reaches every client once, the client that made it
// included, however often it is reported besides: by the panel from within
// its switching, by the headless tool's interface watch afterwards.
TEST_F(Service, PowerChangeIsAnnouncedOnce)
{
    power.on = true;
    StartService(true, true);
    power.whileSwitching = [&] { service->NotifyPowerChanged(); };
    LoopbackClient phone(service->WiThrottlePort());
    LoopbackClient jmri(service->DccExPort());
    phone.LinesUntil("*10");
    const auto expectNothingMore = [&] {
        phone.Send("Nsync\n");
        EXPECT_THAT(phone.Lines(1), ElementsAre("*10"));
        jmri.Send("<#>");
        EXPECT_THAT(jmri.Lines(1), ElementsAre("<# 50>"));
    };

    phone.Send("PPA0\n");
    EXPECT_THAT(phone.Lines(1), ElementsAre("PPA0"));
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<p0>"));
    service->NotifyPowerChanged(); // the interface watch sees the change too
    expectNothingMore();

    jmri.Send("<1>");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<p1>"));
    EXPECT_THAT(phone.Lines(1), ElementsAre("PPA1"));
    service->NotifyPowerChanged();
    expectNothingMore();

    power.on = false; // the interface failed: told once, to everybody
    service->NotifyPowerChanged();
    service->NotifyPowerChanged();
    EXPECT_THAT(phone.Lines(1), ElementsAre("PPA0"));
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<p0>"));
    expectNothingMore();
}

TEST(Mdns, AnnouncesTheServicesWhereAnAvahiDaemonRuns)
{
    MdnsAdvertiser advertiser;
    advertiser.Announce({{"Railvox test", "_withrottle._tcp", 12090}, {"Railvox test", "_dccex._tcp", 2560}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (advertiser.State() == MdnsState::Announcing && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (advertiser.State() == MdnsState::NoDaemon || advertiser.State() == MdnsState::Failed)
        GTEST_SKIP() << "skipped: no mDNS resolver (Avahi daemon) reachable here: " << advertiser.FailureText();
    EXPECT_EQ(advertiser.State(), MdnsState::Announced);
    advertiser.Announce({});
    EXPECT_EQ(advertiser.State(), MdnsState::Off);
}

TEST(Mdns, WithoutADaemonTheServersWorkAllTheSame)
{
    LayoutFixture f;
    TestApplication();
    NetworkService service(f.table, f.power);
    NetworkSettings settings;
    settings.withrottlePort = 0;
    settings.dccexPort = 0;
    settings.announce = true; // on all interfaces, announced if a daemon runs
    QString error;
    ASSERT_TRUE(service.Start(settings, &error)) << error.toStdString();
    LoopbackClient jmri(service.DccExPort());
    jmri.Send("<#>");
    EXPECT_THAT(jmri.Lines(1), ElementsAre("<# 50>"));
}

} // namespace
} // namespace railvox::test
