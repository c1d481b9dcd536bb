// The panel with the interface on the virtual track, with its real transmit
// thread and line clock: what the operator does, and what a game pad on
// SDL's virtual joystick driver does, reaches the line, decoded as a track
// decoder decodes it.
#include "PanelFixture.h"

#include "JoystickTestSupport.h"
#include "encoder/LineDecoder.h"
#include "platform/joystick/SdlJoystickService.h"

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace railvox::test {
namespace {

using Packet = std::vector<std::uint8_t>;

constexpr int kBaud = 16457;
constexpr std::int64_t kFrameNs = 10'000'000'000LL / kBaud;

// Decodes the virtual line as it goes.
class TrackListener final : public TrackObserver {
public:
    explicit TrackListener() : decoder_(kBaud) {}

    void OnTrackBytes(std::span<const TrackByte> bytes, int) override
    {
        std::lock_guard lock(mutex_);
        for (const TrackByte& b : bytes) {
            double idleMicros = 0;
            if (lastNs_ >= 0 && b.lineTimeNs - lastNs_ > kFrameNs + 50)
                idleMicros = static_cast<double>(b.lineTimeNs - lastNs_ - kFrameNs) / 1000.0;
            lastNs_ = b.lineTimeNs;
            decoder_.FeedByte(b.value, idleMicros);
        }
        for (const LineEvent& event : decoder_.TakeEvents()) {
            if (const auto* p = std::get_if<DecodedPacket>(&event)) {
                packets_.push_back(p->bytes);
                verdicts_.push_back(p->verdict);
            } else {
                ++unknownBytes_;
            }
        }
        changed_.notify_all();
    }

    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return packets_.size();
    }

    // Waits (with a bound, so that a broken path fails instead of hanging)
    // until `packet` has appeared `times` times from position `from` on.
    bool WaitFor(const Packet& packet, std::size_t from, int times)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return from <= packets_.size() &&
                   std::count(packets_.begin() + static_cast<std::ptrdiff_t>(from), packets_.end(), packet) >= times;
        });
    }

    std::vector<Packet> Packets()
    {
        std::lock_guard lock(mutex_);
        return packets_;
    }
    std::vector<PacketVerdict> Verdicts()
    {
        std::lock_guard lock(mutex_);
        return verdicts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    LineDecoder decoder_;
    std::int64_t lastNs_ = -1;
    std::vector<Packet> packets_;
    std::vector<PacketVerdict> verdicts_;
    int unknownBytes_ = 0;
};

using SlotGetter = void (DecoderTable::*)(int, PacketRef&, int&) const;

class PanelTrackEndToEnd : public PanelFixture {
protected:
    PanelTrackEndToEnd() { hub.Add(listener); }
    ~PanelTrackEndToEnd() override
    {
        panel.reset(); // the interface stops before the listener goes
        hub.Remove(listener);
    }

    // The DCC bytes a slot holds now.
    Packet Slot(SlotGetter get, int address) const
    {
        PacketRef image;
        int length = 0;
        (Table().*get)(address, image, length);
        EXPECT_GT(length, 0);
        if (length <= 0)
            return {};
        const DecodedLine line = DecodeImage(image->data(), static_cast<std::size_t>(length), kBaud);
        return line.packets.empty() ? Packet{} : line.packets.front().bytes;
    }

    struct Step {
        std::string name;
        Packet packet;
        int times;
        std::size_t from; // packets on the line before the action
    };

    // Does one operator action, then waits until its packet has gone out.
    void Act(const std::string& name, const std::function<void()>& action, SlotGetter get, int address, int times)
    {
        const std::size_t from = listener.Count();
        action();
        const Packet packet = Slot(get, address);
        steps.push_back({name, packet, times, from});
        EXPECT_TRUE(listener.WaitFor(packet, from, times)) << name;
    }

    TrackListener listener;
    std::vector<Step> steps;
};

TEST_F(PanelTrackEndToEnd, OperatorActionsReachTheTrackInOrderAmongTheRefreshPackets)
{
    store.WriteProfileString("Interface", "port1", "virtual");
    Open();
    Click(kOnButton);
    ASSERT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");
    // The start-up packets and the refresh cycle are on the line.
    const Packet stopped3 = Slot(&DecoderTable::GetSpeedPacket, 3);
    ASSERT_TRUE(listener.WaitFor(stopped3, 0, 6));

    Act(
        "slider to 10", [&] { Slide(10); }, &DecoderTable::GetSpeedPacket, 3, 3);
    Act(
        "F1", [&] { Click(kF1Button); }, &DecoderTable::GetFunctionGroup1Packet, 3, 3);
    Act(
        "STOP", [&] { Click(kStopButton); }, &DecoderTable::GetSpeedPacket, 3, 3);
    EXPECT_EQ(steps.back().packet, (Packet{0x03, 0x61, 0x62})); // the emergency stop, forward
    Act(
        "switch 2 thrown",
        [&] {
            Type(kSwitchAddressBox, "2");
            Click(kThrownButton);
        },
        &DecoderTable::GetAccessoryPacket, 2, 9);
    Click(kOffButton);
    WaitSwitchedOff();
    ASSERT_EQ(Text(kInterfaceStatusText), "COM1 closed");

    const std::vector<Packet> line = listener.Packets();
    const std::vector<PacketVerdict> verdicts = listener.Verdicts();
    ASSERT_GE(line.size(), 6u + 3 + 3 + 3 + 9);
    // Every packet is sound; a busy machine may let the line idle after a
    // packet, which only stretches its end bit.
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        if (verdicts[i] != PacketVerdict::EndGap) {
            EXPECT_EQ(VerdictText(verdicts[i]), "ok") << "packet " << i;
        }
    }

    // Each action's packet first shows up after the action, in the order of
    // the actions, as one unbroken run: three times (nine for the switch),
    // possibly followed directly by the same packet's turn in the refresh.
    std::size_t previous = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto first = std::find(line.begin() + static_cast<std::ptrdiff_t>(step.from), line.end(), step.packet);
        ASSERT_NE(first, line.end());
        const auto at = static_cast<std::size_t>(first - line.begin());
        EXPECT_GE(at, previous);
        previous = at;
        std::size_t run = 0;
        while (at + run < line.size() && line[at + run] == step.packet)
            ++run;
        if (step.times == 9) {
            EXPECT_EQ(run, 9u); // accessories are not refreshed
        } else {
            EXPECT_TRUE(run == 3 || run == 4) << run;
        }

        // The new packet was never on the line before its action.
        EXPECT_EQ(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(step.from), step.packet), 0);
    }

    // Between the actions the line carries only the refresh cycle: packets
    // of decoders 1 to 5 that the table holds.
    std::set<Packet> known;
    for (int address = 1; address <= 5; ++address)
        known.insert(Slot(&DecoderTable::GetSpeedPacket, address));
    for (const Step& step : steps)
        known.insert(step.packet);
    known.insert(stopped3);
    for (std::size_t i = 0; i < line.size(); ++i)
        EXPECT_TRUE(known.count(line[i]) > 0) << "unexpected packet " << i;
}

// The game pad's polls and the panel's 750 ms timer are fired by the test;
// the line runs on its own clock.
class GamePadOnTheTrack : public PanelTrackEndToEnd {
protected:
    GamePadOnTheTrack() { joystickService = &service; }
    ~GamePadOnTheTrack() override { panel.reset(); } // releases the capture while the service lives

    ManualPollTimers polls;
    VirtualJoystick pad;
    SdlJoystickService service{polls.Factory()};
};

TEST_F(GamePadOnTheTrack, StickForwardRaisesTheSpeedOneStepEveryOtherTickAndThePanelFollows)
{
    if (RealJoystickCount() > 0)
        GTEST_SKIP() << "a real joystick holds id 0";
    store.WriteProfileString("Interface", "port1", "virtual");
    Open();
    ASSERT_THAT(notice.boxes, ::testing::IsEmpty());
    ASSERT_TRUE(panel->View().holdsCapture);
    ASSERT_EQ(panel->View().capturedJoystick, 0u);
    Click(kOnButton);
    ASSERT_EQ(Text(kInterfaceStatusText), "COM1 open (virtual track)");

    polls.FireAll(); // the capture's first reading: the centre
    pad.SetAxis(1, -32768); // stick pushed forward
    polls.FireAll();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return panel->View().throttles[0]->state == ThrottleState::state_accellerate;
    },
                                5000));

    // Every tick at 750 ms: the step rises every second tick (1.5 s), the
    // new speed packet goes out, and the panel shows the decoder's step.
    std::vector<int> steps;
    std::vector<Packet> sent;
    for (int tick = 1; tick <= 6; ++tick) {
        SCOPED_TRACE(tick);
        const std::size_t from = listener.Count();
        FireTimer();
        steps.push_back(State(3).speed);
        EXPECT_EQ(Text(kJoystick1SpeedText), QString::number(steps.back()));
        EXPECT_EQ(Text(kSpeedText), QString::number(steps.back()));
        EXPECT_EQ(SliderSpeed(), steps.back());
        const Packet packet = Slot(&DecoderTable::GetSpeedPacket, 3);
        EXPECT_TRUE(listener.WaitFor(packet, from, 3));
        if (sent.empty() || sent.back() != packet)
            sent.push_back(packet);
    }
    EXPECT_THAT(steps, ::testing::ElementsAre(1, 1, 2, 2, 3, 3));
    // Decoder 3, 28 steps, forward: steps 1, 2 and 3 in their five-bit codes.
    EXPECT_THAT(sent, ::testing::ElementsAre(Packet{0x03, 0x62, 0x61}, Packet{0x03, 0x72, 0x71},
                                             Packet{0x03, 0x63, 0x60}));
    Click(kOffButton);
}

} // namespace
} // namespace railvox::test
