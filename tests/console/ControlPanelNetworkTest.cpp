// The panel's network throttles: the window menu's switch and its memory, a
// real loopback client driving the panel's own address and the interface,
// the client count, what the panel and its Functions window tell the
// clients, and a stored setting that is no port.
#include "PanelFixture.h"

#include "console/FunctionsWindow.h"
#include "network/NetworkService.h"
#include "platform/joystick/JoystickMessages.h"
#include "platform/ui/SystemMenu.h"
#include "platform/ui/WindowMessage.h"
#include "transmit/PortPaths.h"

#include <gmock/gmock.h>

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstddef>

namespace railvox::test {
namespace {

using ::testing::HasSubstr;

// A throttle on a real loopback socket; every wait runs the event loop.
class Client {
public:
    explicit Client(quint16 port)
    {
        socket_.setProxy(QNetworkProxy::NoProxy);
        socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        EXPECT_TRUE(socket_.waitForConnected(5000)) << socket_.errorString().toStdString();
    }
    void Send(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.flush();
    }
    // Waits until a line equal to `line` comes; the lines up to it are used up.
    bool Receives(const QString& line)
    {
        return QTest::qWaitFor([&] {
            while (socket_.canReadLine())
                lines_ << QString::fromUtf8(socket_.readLine()).trimmed();
            const qsizetype at = lines_.indexOf(line);
            if (at < 0)
                return false;
            lines_.remove(0, at + 1);
            return true;
        },
                               5000);
    }
    void Close() { socket_.disconnectFromHost(); }

private:
    QTcpSocket socket_;
    QStringList lines_;
};

class ControlPanelNetwork : public PanelFixture {
protected:
    ControlPanelNetwork()
    {
        // Any free ports, so that tests never meet a server already running here.
        store.WriteProfileInt("Network", "withrottlePort", 0);
        store.WriteProfileInt("Network", "dccexPort", 0);
        store.WriteProfileInt("Network", "localOnly", 1);
    }
    void ChooseNetworkThrottles() { panel->SendMessage(Message{WM_SYSCOMMAND, ControlPanelDlg::kCommandNetwork, 0}); }
    const SystemMenu::Item& MenuItem() const
    {
        const auto& items = panel->GetSystemMenu()->Items();
        return *std::find_if(items.begin(), items.end(),
                             [](const SystemMenu::Item& item) { return item.id == ControlPanelDlg::kCommandNetwork; });
    }
    QString NetworkStatus() const { return Text(kNetworkStatusText); }
    NetworkService& Service() const { return *panel->Network(); }
    ControlPanelDlg& OpenOnline()
    {
        store.WriteProfileInt("Network", "enabled", 1);
        Open();
        EXPECT_TRUE(Service().IsRunning()) << NetworkStatus().toStdString();
        return *panel;
    }
};

TEST_F(ControlPanelNetwork, MenuItemSwitchesTheServersAndTheChoiceIsRemembered)
{
    Open();
    // Found by command id: the menu has more items than the panel's own.
    const auto& items = panel->GetSystemMenu()->Items();
    const auto positionOf = [&items](unsigned id) {
        return std::find_if(items.begin(), items.end(), [id](const SystemMenu::Item& item) { return item.id == id; }) - items.begin();
    };
    const auto missing = static_cast<std::ptrdiff_t>(items.size());
    ASSERT_LT(positionOf(ControlPanelDlg::kCommandNetwork), missing);
    // The panel's own items keep their order, the network switch after them.
    EXPECT_LT(positionOf(ControlPanelDlg::kCommandPortSettings), positionOf(ControlPanelDlg::kCommandAbout));
    EXPECT_LT(positionOf(ControlPanelDlg::kCommandAbout), positionOf(ControlPanelDlg::kCommandNetwork));
    EXPECT_EQ(MenuItem().text, "Network Throttles");
    EXPECT_FALSE(Service().IsRunning()); // off on a first start
    EXPECT_FALSE(MenuItem().checked);
    EXPECT_THAT(NetworkStatus().toStdString(), HasSubstr("off"));

    ChooseNetworkThrottles();
    ASSERT_TRUE(Service().IsRunning());
    EXPECT_TRUE(MenuItem().checked);
    EXPECT_EQ(store.GetProfileInt("Network", "enabled", 0), 1);
    const std::string status = NetworkStatus().toStdString();
    EXPECT_THAT(status, HasSubstr("on 127.0.0.1: "));
    EXPECT_THAT(status, HasSubstr("WiThrottle port " + std::to_string(Service().WiThrottlePort())));
    EXPECT_THAT(status, HasSubstr("DCC-EX port " + std::to_string(Service().DccExPort())));
    EXPECT_THAT(status, HasSubstr("0 clients"));

    // A restart of the panel starts them again.
    panel.reset();
    Open();
    EXPECT_TRUE(Service().IsRunning());
    EXPECT_TRUE(MenuItem().checked);

    ChooseNetworkThrottles();
    EXPECT_FALSE(Service().IsRunning());
    EXPECT_FALSE(MenuItem().checked);
    EXPECT_EQ(store.GetProfileInt("Network", "enabled", 1), 0);
    panel.reset();
    Open();
    EXPECT_FALSE(Service().IsRunning());
}

TEST_F(ControlPanelNetwork, WiThrottleClientOnThePanelsAddressMovesThePanel)
{
    OpenOnline();
    Client phone(Service().WiThrottlePort());
    ASSERT_TRUE(phone.Receives("VN2.0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return NetworkStatus().contains("1 client"); }, 5000))
        << NetworkStatus().toStdString();

    phone.Send("NTest\nHUtest1\nMT+S3<;>S3\nMTAS3<;>V40\nMTAS3<;>F11\nMTAS3<;>F01\nMTAS3<;>F10\n"); // F1 pressed and released, FL pressed
    // 40 of 126 in 28-step mode is step 9.
    EXPECT_TRUE(QTest::qWaitFor([&] { return SliderSpeed() == 9; }, 5000)) << SliderSpeed();
    EXPECT_EQ(Text(kSpeedText), "9");
    EXPECT_EQ(panel->View().speed, 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->View().keys[1].lit && panel->View().keys[0].lit; }, 5000));

    phone.Send("MTAS3<;>R0\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->View().direction == 0; }, 5000));
    EXPECT_EQ(panel->View().arrowDirection, 1);

    // Another address leaves the panel as it is.
    phone.Send("MT+S7<;>S7\nMTAS7<;>V126\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return State(7).speed == 28; }, 5000));
    EXPECT_EQ(SliderSpeed(), 9);

    phone.Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return NetworkStatus().contains("0 clients"); }, 5000))
        << NetworkStatus().toStdString();
}

TEST_F(ControlPanelNetwork, ClientPowerSwitchesTheInterfaceAsOnAndOffDo)
{
    store.WriteProfileString("Interface", PortPathKey(1), "virtual");
    OpenOnline();
    Client jmri(Service().DccExPort());
    jmri.Send("<1>\n");
    ASSERT_TRUE(jmri.Receives("<p1>"));
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");
    EXPECT_TRUE(panel->View().interfaceOn);

    jmri.Send("<0>\n");
    ASSERT_TRUE(jmri.Receives("<p0>"));
    WaitSwitchedOff();
    EXPECT_EQ(Text(kInterfaceStatusText), "COM1 closed");
    EXPECT_FALSE(panel->View().interfaceOn);
}

TEST_F(ControlPanelNetwork, PanelsOwnChangesReachTheClients)
{
    store.WriteProfileString("Interface", PortPathKey(1), "virtual");
    OpenOnline();
    Client phone(Service().WiThrottlePort());
    phone.Send("NTest\nHUtest1\nMT+S3<;>S3\n");
    ASSERT_TRUE(phone.Receives("PPA0"));

    Click(kOnButton);
    EXPECT_TRUE(phone.Receives("PPA1"));
    Click(kF1Button);
    EXPECT_TRUE(phone.Receives("MTAS3<;>F11"));
    Click(kThrownButton); // switch 1
    EXPECT_TRUE(phone.Receives("PTA4LT1"));
    Click(kOffButton);
    EXPECT_TRUE(phone.Receives("PPA0"));
}

TEST_F(ControlPanelNetwork, JoystickChangesReachTheClients)
{
    joysticks.Plug(0);
    OpenOnline();
    Client phone(Service().WiThrottlePort());
    phone.Send("NTest\nHUtest1\nMT+S3<;>S3\n");
    ASSERT_TRUE(phone.Receives("MTAS3<;>F00"));
    ASSERT_TRUE(joysticks.Post(MM_JOY1BUTTONDOWN, JOY_BUTTON1, PackJoystickPosition(32768, 32768)));
    Deliver();
    EXPECT_TRUE(phone.Receives("MTAS3<;>F10")); // lights on
    ASSERT_TRUE(joysticks.Post(MM_JOY1BUTTONDOWN, JOY_BUTTON3, PackJoystickPosition(32768, 32768)));
    Deliver();
    EXPECT_TRUE(phone.Receives("MTAS3<;>R0")); // backward
}

TEST_F(ControlPanelNetwork, TheFunctionsWindowAndTheClientsHearEachOther)
{
    OpenOnline();
    panel->OnSysCommand(ControlPanelDlg::kCommandFunctions, 0);
    FunctionsWindow& window = *panel->Functions();
    Client phone(Service().WiThrottlePort());
    phone.Send("NTest\nHUtest1\nMT+S3<;>S3\n");
    ASSERT_TRUE(phone.Receives("MTAS3<;>F00"));

    phone.Send("MTAS3<;>F120\nMTAS3<;>F020\n"); // F20 pressed and released
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Key(20).lit; }, 5000));
    EXPECT_EQ(State(3).functions[20], 1);

    QWidget* f21 = window.GetDlgItem(FunctionsKey(21));
    QTest::mouseClick(f21, Qt::LeftButton, {}, f21->rect().center());
    EXPECT_TRUE(phone.Receives("MTAS3<;>F121"));
}

TEST_F(ControlPanelNetwork, ClientSettingTheShownSwitchUpdatesItsSetting)
{
    OpenOnline();
    Client jmri(Service().DccExPort());
    jmri.Send("<T 1 1>\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(kSwitchSettingText) == "Thrown"; }, 5000))
        << Text(kSwitchSettingText).toStdString();
    EXPECT_EQ(Table().GetAccessoryState(1), 0);
}

TEST_F(ControlPanelNetwork, ListensOnTheLocalNetworkUnlessRestrictedToThisMachine)
{
    store.WriteProfileInt("Network", "localOnly", 0);
    OpenOnline();
    const QString address = Service().ConnectAddress();
    if (address == "127.0.0.1")
        GTEST_SKIP() << "this machine has no network address besides loopback";
    EXPECT_THAT(NetworkStatus().toStdString(), HasSubstr("on " + address.toStdString() + ": "));
    const auto reaches = [&](quint16 port) {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress(address), port);
        return socket.waitForConnected(3000);
    };
    EXPECT_TRUE(reaches(Service().WiThrottlePort()));
    EXPECT_TRUE(reaches(Service().DccExPort()));

    store.WriteProfileInt("Network", "localOnly", 1);
    ChooseNetworkThrottles(); // off
    ChooseNetworkThrottles(); // on again, this machine only
    ASSERT_TRUE(Service().IsRunning());
    EXPECT_THAT(NetworkStatus().toStdString(), HasSubstr("on 127.0.0.1: "));
    EXPECT_FALSE(reaches(Service().WiThrottlePort()));
}

TEST_F(ControlPanelNetwork, StoredPortOutOfRangeIsReportedAndNothingListens)
{
    store.WriteProfileInt("Network", "enabled", 1);
    store.WriteProfileInt("Network", "withrottlePort", 70000);
    Open();
    EXPECT_FALSE(Service().IsRunning());
    EXPECT_FALSE(MenuItem().checked);
    EXPECT_THAT(NetworkStatus().toStdString(), HasSubstr("failed"));
    EXPECT_THAT(NetworkStatus().toStdString(), HasSubstr("withrottlePort = 70000"));

    ChooseNetworkThrottles(); // tries again, and fails again without forgetting the operator's choice
    EXPECT_FALSE(Service().IsRunning());
    EXPECT_EQ(store.GetProfileInt("Network", "enabled", 0), 1);
}

TEST_F(ControlPanelNetwork, PortInUseIsReported)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
    store.WriteProfileInt("Network", "withrottlePort", taken.serverPort());
    Open();
    ChooseNetworkThrottles();
    EXPECT_FALSE(Service().IsRunning());
    EXPECT_FALSE(MenuItem().checked);
    EXPECT_THAT(NetworkStatus().toStdString(), HasSubstr("failed: WiThrottle port " + std::to_string(taken.serverPort())));
    EXPECT_EQ(store.GetProfileInt("Network", "enabled", 0), 0);
}

} // namespace
} // namespace railvox::test
