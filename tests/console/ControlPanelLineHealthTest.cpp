// The panel's status line warns while the track line ran dry in the last
// minute, and says in its tool tip what that means and what helps.
#include "PanelFixture.h"

#include "FakeTrackPort.h"

#include <gmock/gmock.h>

namespace railvox::test {
namespace {

using ::testing::HasSubstr;

class ControlPanelLineHealth : public PanelFixture {
protected:
    std::string StatusTip() const { return panel->GetDlgItem(kInterfaceStatusText)->toolTip().toStdString(); }
};

TEST_F(ControlPanelLineHealth, TheStatusLineWarnsWhileTheLastMinuteHadUnderruns)
{
    auto record = std::make_shared<PortRecord>();
    record->gated = true; // the loop waits in the port instead of writing
    Open([record] { return std::make_unique<FakeTrackPort>(record); });
    Click(kOnButton);
    const QString open = panel->View().status;
    ASSERT_TRUE(open.startsWith("COM1 open")) << open.toStdString();
    FireTimer();
    EXPECT_EQ(panel->View().status, open) << "no underruns, no warning";

    auto setRecent = [&](long long count, std::int64_t longestNs) {
        std::lock_guard lock(record->mutex);
        record->health.underruns += count;
        record->health.recentUnderruns = count;
        record->health.recentLongestHoleNs = longestNs;
    };
    setRecent(3, 12'340'000);
    const QString warned = open + " - track signal: 3 underruns in the last minute, longest hole 12.3 ms";
    FireTimer();
    EXPECT_EQ(panel->View().status, warned);
    EXPECT_THAT(StatusTip(), HasSubstr("ran dry 3 times in the last minute, for up to 12.3 ms"));
    EXPECT_THAT(StatusTip(), HasSubstr("close busy programs"));
    EXPECT_THAT(StatusTip(), HasSubstr("real-time rights"));
    FireTimer();
    EXPECT_EQ(panel->View().status, warned) << "the warning is shown once, not added at every tick";

    setRecent(1, 2'000'000);
    FireTimer();
    EXPECT_EQ(panel->View().status, open + " - track signal: 1 underruns in the last minute, longest hole 2.0 ms");

    setRecent(0, 0); // a minute without holes
    FireTimer();
    EXPECT_EQ(panel->View().status, open);

    setRecent(2, 1'000'000);
    record->OpenGate();
    Click(kOffButton);
    WaitSwitchedOff();
    FireTimer();
    EXPECT_EQ(panel->View().status, "COM1 closed") << "off: nothing to warn of";
}

} // namespace
} // namespace railvox::test
