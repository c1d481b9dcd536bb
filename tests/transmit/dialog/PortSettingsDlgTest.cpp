// The Port Settings dialog: what it shows from the settings, what each click,
// OK and Cancel store, the device of each port, and its pictures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "platform/settings/SettingsStore.h"
#include "resources/ResourceError.h"
#include "tests/platform/ui/GuiTestApp.h"
#include "tests/platform/ui/WithoutPictures.h"
#include "transmit/dialog/PortSettingsDlg.h"
#include "transmit/dialog/SerialDeviceProbe.h"

namespace railvox {
namespace {

constexpr int kAbsent = -99;

class PortSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GuiTestApp(); }

    int Stored(const char* key) const { return store.GetProfileInt("Interface", key, kAbsent); }
    std::string StoredPath(int port) const
    {
        return store.GetProfileString("Interface", "port" + std::to_string(port), "absent");
    }

    // A dialog whose device list comes from an empty folder and whose devices
    // may all be opened, run modally while `during` acts on it.
    int Run(std::function<void(PortSettingsDlg&)> during)
    {
        PortSettingsDlg dialog(store, nullptr, SerialDeviceProbe(devices.path().toStdString(), [](const std::string&) { return true; }));
        QTimer::singleShot(0, &dialog, [&] { during(dialog); });
        return dialog.DoModal();
    }

    static void Click(Dialog& d, int id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton, {}, QPoint(4, 4)); }
    static bool Checked(Dialog& d, int id) { return static_cast<QRadioButton*>(d.GetDlgItem(id))->isChecked(); }
    static QComboBox* Device(Dialog& d) { return static_cast<QComboBox*>(d.GetDlgItem(1060)); }
    static QString Status(Dialog& d) { return static_cast<QLabel*>(d.GetDlgItem(1061))->text(); }

    QTemporaryDir folder;
    QTemporaryDir devices;
    SettingsStore store{folder.filePath(QStringLiteral("settings.ini")).toStdString()};
};

TEST_F(PortSettingsTest, OpensOnComm1And16457WithNothingStored)
{
    bool comm1 = false, baud = false;
    QString device;
    QRect ok, cancel;
    Run([&](PortSettingsDlg& d) {
        comm1 = Checked(d, 1018) && !Checked(d, 1019) && !Checked(d, 1020) && !Checked(d, 1021);
        baud = Checked(d, 1022) && !Checked(d, 1023);
        device = Device(d)->currentText();
        ok = d.GetDlgItem(IDOK)->geometry();
        cancel = d.GetDlgItem(IDCANCEL)->geometry();
        d.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(comm1);
    EXPECT_TRUE(baud);
    EXPECT_EQ(device, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(ok.size(), QSize(63, 39)) << "sized to the pictures";
    EXPECT_EQ(cancel.size(), QSize(63, 39));
    EXPECT_EQ(Stored("com"), kAbsent) << "opening and cancelling writes nothing";
}

TEST_F(PortSettingsTest, EveryClickStoresAtOnceAndCancelKeepsIt)
{
    store.WriteProfileInt("Interface", "com", 1);
    int comDuring = kAbsent, baudDuring = kAbsent;
    const int result = Run([&](PortSettingsDlg& d) {
        Click(d, 1023); // 19200
        comDuring = Stored("com");
        baudDuring = Stored("baud");
        Click(d, 1020); // Comm 3
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(comDuring, 1) << "the port is written unchanged with the rate";
    EXPECT_EQ(baudDuring, 1);
    EXPECT_EQ(Stored("com"), 2);
    EXPECT_EQ(Stored("baud"), 1);
}

TEST_F(PortSettingsTest, OkStoresWhatIsShown)
{
    store.WriteProfileInt("Interface", "com", 3);
    const int result = Run([&](PortSettingsDlg& d) {
        EXPECT_TRUE(Checked(d, 1021));
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Stored("com"), 3);
    EXPECT_EQ(Stored("baud"), 0);
}

TEST_F(PortSettingsTest, NineteenTwoHundredBaudShowsItsTimingWarning)
{
    const QString warning = QStringLiteral("little timing margin: use 16457 where the adapter can");
    store.WriteProfileInt("Interface", "baud", 1);
    QString opened, at16457, at19200;
    Run([&](PortSettingsDlg& d) {
        opened = d.GetDlgItemText(1062);
        Click(d, 1022);
        at16457 = d.GetDlgItemText(1062);
        Click(d, 1023);
        at19200 = d.GetDlgItemText(1062);
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(opened, warning) << "stored 19200";
    EXPECT_EQ(at16457, QString());
    EXPECT_EQ(at19200, warning);
}

TEST_F(PortSettingsTest, StoredValuesOutsideTheGroupsSelectNothing)
{
    store.WriteProfileInt("Interface", "com", 7);
    store.WriteProfileInt("Interface", "baud", 5);
    bool noneChecked = false;
    bool deviceEnabled = true;
    QString status;
    Run([&](PortSettingsDlg& d) {
        noneChecked = !Checked(d, 1018) && !Checked(d, 1019) && !Checked(d, 1020) && !Checked(d, 1021) &&
                      !Checked(d, 1022) && !Checked(d, 1023);
        deviceEnabled = Device(d)->isEnabled();
        status = Status(d);
        Click(d, IDOK);
    });
    EXPECT_TRUE(noneChecked);
    EXPECT_FALSE(deviceEnabled);
    EXPECT_EQ(status, QStringLiteral("Choose a serial port."));
    EXPECT_EQ(Stored("com"), -1);
    EXPECT_EQ(Stored("baud"), -1);
}

TEST_F(PortSettingsTest, EachPortShowsAndStoresItsOwnDevice)
{
    store.WriteProfileString("Interface", "port2", "/dev/ttyUSB0");
    QString shownForComm2, offeredVirtual;
    Run([&](PortSettingsDlg& d) {
        Click(d, 1019);
        shownForComm2 = Device(d)->currentText();
        const int virtualRow = Device(d)->findText(QStringLiteral("virtual"));
        offeredVirtual = virtualRow >= 0 ? Device(d)->itemText(virtualRow) : QString();
        // Choosing from the list (as its popup does) stores at once.
        Device(d)->setCurrentIndex(virtualRow);
        emit Device(d)->activated(virtualRow);
        EXPECT_EQ(StoredPath(2), "virtual");
        EXPECT_NE(Status(d).indexOf(QStringLiteral("virtual track")), -1);
        Click(d, 1018);
        EXPECT_EQ(Device(d)->currentText(), QStringLiteral("/dev/ttyS0"));
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(shownForComm2, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(offeredVirtual, QStringLiteral("virtual"));
    EXPECT_EQ(StoredPath(2), "virtual");
    EXPECT_EQ(StoredPath(1), "absent") << "an unchanged port is not written";
}

TEST_F(PortSettingsTest, TypedPathIsCheckedAsTypedAndStoredOnlyByOk)
{
    const std::string typed = devices.filePath(QStringLiteral("ttyUSB7")).toStdString();
    QString status;
    Run([&](PortSettingsDlg& d) {
        QLineEdit* edit = Device(d)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        status = Status(d);
        d.EndDialog(IDCANCEL);
    });
    EXPECT_NE(status.indexOf(QStringLiteral("does not exist")), -1) << status.toStdString();
    EXPECT_EQ(StoredPath(1), "absent") << "Cancel drops the typed path";

    Run([&](PortSettingsDlg& d) {
        QLineEdit* edit = Device(d)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        Click(d, IDOK);
    });
    EXPECT_EQ(StoredPath(1), typed);
}

// The longest advice the dialog gives (a refused device and its group) is
// shown whole, above the buttons.
TEST_F(PortSettingsTest, TheAdviceFitsAboveTheButtons)
{
    store.WriteProfileString("Interface", "port1", "/dev/ttyUSB10");
    const std::string advice = DescribeDevice("/dev/ttyUSB10", RefusedDevice(020660, "root", "dialout"));
    Run([&](PortSettingsDlg& d) {
        d.SetDlgItemText(1061, QString::fromStdString(advice));
        auto* label = static_cast<QLabel*>(d.GetDlgItem(1061));
        const QRect needed = label->fontMetrics().boundingRect(QRect(QPoint(), label->size()), Qt::TextWordWrap,
                                                               label->text());
        EXPECT_LE(needed.height(), label->height()) << advice;
        EXPECT_LE(label->geometry().bottom(), d.GetDlgItem(IDOK)->geometry().top());
        EXPECT_LE(label->geometry().bottom(), d.GetDlgItem(IDCANCEL)->geometry().top());
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(PortSettingsTest, MissingPictureStopsTheDialogFromOpening)
{
    {
        test::WithoutPictures missing;
        EXPECT_THROW(PortSettingsDlg dialog(store), ResourceError);
    }
    EXPECT_NO_THROW(PortSettingsDlg dialog(store));
}

} // namespace
} // namespace railvox
