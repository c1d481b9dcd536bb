#pragma once
// The control panel on the offscreen platform with everything it is given:
// a temporary settings store, the real debug window, a fake joystick service,
// recorded message boxes, timers the test fires itself and a tick count it
// sets. Ports come from the real serial layer, each COM number opening the
// device path stored for it ("virtual" is the virtual track device), unless
// a test gives a factory of its own.
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/TrackObserver.h"
#include "transmit/PortPaths.h"
#include "transmit/SerialTrackPort.h"

#include "console/ControlPanelDlg.h"
#include "diagnostics/DebugWindow.h"
#include "platform/settings/SettingsStore.h"
#include "resources/templates/PanelControls.h"
#include "platform/system/VersionQuery.h"

#include "FakeJoystickService.h"
#include "tests/platform/ui/DialogFixture.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace railvox::test {

class RecordedBoxes final : public UserNotice {
public:
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        boxes.emplace_back(text, caption);
    }
    std::vector<std::pair<std::string, std::string>> boxes;
};

// The test program's application. Under ThreadSanitizer it paints in Qt's
// plain style: Fusion draws group boxes from pixmaps on Qt's own pooled
// threads, synchronised inside the uninstrumented Qt libraries where the
// sanitizer cannot see it, which buries the panel's own threads in noise.
inline void PanelTestApp()
{
    GuiTestApp();
#if defined(__SANITIZE_THREAD__)
    QApplication::setStyle(QStringLiteral("Windows"));
#endif
}

class PanelFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PanelTestApp(); }

    PanelFixture() { debug.Create(); }
    ~PanelFixture() override
    {
        panel.reset();
        debug.DestroyWindow();
    }

    // Builds the panel and its window (modeless), as the program's start does.
    ControlPanelDlg& Open(InterfaceDriver::PortFactory makePort = {})
    {
        Make(std::move(makePort));
        panel->Create();
        return *panel;
    }
    // Only the panel object, for a modal run.
    ControlPanelDlg& Make(InterfaceDriver::PortFactory makePort = {})
    {
        if (!makePort) {
            PortContext context;
            context.serial = &serial;
            context.version = &version;
            context.portPath = SettingsPortPaths(store);
            makePort = SerialPortFactory(std::move(context));
        }
        panel = std::make_unique<ControlPanelDlg>(
            PanelServices{store, std::move(makePort), joystickService != nullptr ? *joystickService : joysticks, &notice,
                          [this] { return tickCount; }, &hub},
            &debug);
        panel->UseTimerSource(timers);
        return *panel;
    }

    // ----- the operator's actions
    void Click(int id)
    {
        QWidget* w = panel->GetDlgItem(id);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Types `text` key by key into a list's field, after clearing it.
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Combo(id)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void Choose(int id, int index)
    {
        QComboBox* combo = Combo(id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Moves the speed slider to `speed` (the top is the highest step; the
    // slider's own value grows upwards).
    void Slide(int speed)
    {
        QSlider* slider = Slider();
        slider->setValue(slider->minimum() + speed);
    }
    void FireTimer() { timers.Fire(ControlPanelDlg::kTimerId); }
    // Lets posted messages reach the panel.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }
    // Waits until the port that Off began to close is closed and the panel
    // has heard so (an On pressed meanwhile is done by then too).
    void WaitSwitchedOff()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !panel->View().switchingOff; }, 20000))
            << panel->View().status.toStdString();
    }

    // ----- what the panel shows
    QString Text(int id) const { return panel->GetDlgItemText(id); }
    // The tip a field shows for a value it changed; empty when none is shown.
    static QString Notice() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }
    static void HideNotice()
    {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    }
    QComboBox* Combo(int id) const { return static_cast<QComboBox*>(panel->GetDlgItem(id)); }
    QSlider* Slider() const { return static_cast<QSlider*>(panel->GetDlgItem(kSpeedSlider)); }
    bool Checked(int id) const { return static_cast<QAbstractButton*>(panel->GetDlgItem(id))->isChecked(); }
    int SliderSpeed() const { return Slider()->value() - Slider()->minimum(); }

    // ----- the table's own state
    DecoderTable& Table() const { return *panel->Table(); }
    DecoderState State(int address) const
    {
        DecoderState state;
        EXPECT_TRUE(Table().GetState(address, state)) << "address " << address;
        return state;
    }
    // Takes everything off a queue, oldest first.
    static std::vector<int> Drain(PacketQueue& queue)
    {
        std::vector<int> entries;
        while (queue.Count() > 0)
            entries.push_back(queue.Pop());
        return entries;
    }
    void DrainAll()
    {
        Drain(Table().speedQueue);
        Drain(Table().functionGroup1Queue);
        Drain(Table().functionGroup2Queue);
        Drain(Table().accessoryQueue);
    }

    QTemporaryDir folder;
    SettingsStore store{folder.filePath(QStringLiteral("settings.ini")).toStdString()};
    DebugWindow debug{store};
    FakeJoystickService joysticks;
    JoystickService* joystickService = nullptr; // set: the panel uses it instead of the fake
    RecordedBoxes notice;
    ManualTimers timers;
    std::uint32_t tickCount = 1000;
    TrackHub hub;
    LinuxSerialSystem serial{VirtualTrackSetup{nullptr, &hub, {}}};
    UnameVersionQuery version;
    std::unique_ptr<ControlPanelDlg> panel;
};

} // namespace railvox::test
