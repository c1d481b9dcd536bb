// The Track window's model without the window: the ring and what the list is
// told when it turns, the address filter, pause, the plot's figures and the
// capture it saves.
#include "diagnostics/TrackMonitorModel.h"

#include "encoder/LineDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace railvox {
namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1000 * kMs;

TrackPacket Packet(std::int64_t timeNs, std::vector<std::uint8_t> bytes)
{
    return {timeNs, std::move(bytes), PacketVerdict::Ok, {}};
}

// Applies every change to a row count, as the list's view does.
struct ListRows {
    std::size_t rows = 0;
    void Apply(const TrackMonitorModel& model, const TrackMonitorModel::Change& change)
    {
        if (change.reset) {
            rows = model.ShownCount();
            return;
        }
        ASSERT_LE(change.removedFront, rows);
        rows = rows - change.removedFront + change.appended;
    }
};

std::vector<std::string> ShownMeanings(const TrackMonitorModel& model)
{
    std::vector<std::string> meanings;
    for (std::size_t row = 0; row < model.ShownCount(); ++row)
        meanings.push_back(*model.Shown(row).meaning);
    return meanings;
}

TEST(TrackMonitorModel, TheRingKeepsTheNewestAndTellsTheListWhatWent)
{
    // Loco 3 and loco 4 alternate; the filter shows loco 3 only.
    for (std::optional<int> filter : {std::optional<int>(), std::optional<int>(3)}) {
        TrackMonitorModel model(5);
        ListRows list;
        list.Apply(model, model.SetFilter(filter));
        int step = 0;
        for (std::size_t batch : {1u, 3u, 7u, 2u, 12u}) { // batches larger than the ring too
            std::vector<TrackPacket> packets;
            for (std::size_t i = 0; i < batch; ++i, ++step) {
                const std::uint8_t address = step % 2 == 0 ? 3 : 4;
                const std::uint8_t speed = static_cast<std::uint8_t>(0x60 | (step % 16));
                packets.push_back(Packet(step * 8 * kMs, {address, speed, static_cast<std::uint8_t>(address ^ speed)}));
            }
            list.Apply(model, model.Add(packets, {}));
            EXPECT_EQ(list.rows, model.ShownCount());
            EXPECT_LE(model.Size(), 5u);
        }
        EXPECT_EQ(model.Size(), 5u);
        EXPECT_EQ(model.Seen(), 25u);
        // The newest: steps 20 to 24, or those of loco 3 among them.
        const std::vector<std::string> meanings = ShownMeanings(model);
        ASSERT_EQ(meanings.size(), filter ? 3u : 5u);
        EXPECT_EQ(meanings.back(), "Loco 3: speed 13 of 28, forward"); // step 24: 0x68
    }
}

TEST(TrackMonitorModel, FilterByLocoAddressPauseAndClear)
{
    TrackMonitorModel model;
    const std::vector<TrackPacket> packets = {
        Packet(0, {0x03, 0x77, 0x74}),
        Packet(10 * kMs, {0xC4, 0xD2, 0x61, 0x77}),
        Packet(20 * kMs, {0x82, 0xF8, 0x7A}),
        Packet(30 * kMs, {0xFF, 0x00, 0xFF}),
        Packet(40 * kMs, {0x03, 0x92, 0x91}),
    };
    model.Add(packets, {});
    EXPECT_EQ(model.ShownCount(), 5u);
    EXPECT_TRUE(model.SetFilter(3).reset);
    EXPECT_EQ(ShownMeanings(model),
              (std::vector<std::string>{"Loco 3: speed 12 of 28, forward", "Loco 3: FL on, F1 off, F2 on, F3 off, F4 off"}));
    model.SetFilter(1234);
    EXPECT_EQ(ShownMeanings(model), std::vector<std::string>{"Loco 1234: emergency stop"});
    EXPECT_FALSE(model.SetFilter(1234).reset); // no change, nothing to redraw

    model.SetFilter(std::nullopt);
    model.SetPaused(true);
    const TrackMonitorModel::Change change = model.Add(packets, {{0, kMs}});
    EXPECT_EQ(change.appended, 0u);
    EXPECT_EQ(model.Size(), 5u);
    EXPECT_EQ(model.Missed(), 5u);
    EXPECT_EQ(model.Plot(kSecond).seconds.at(0).busyNs, 0); // the activity while paused is not counted
    model.SetPaused(false);
    EXPECT_EQ(model.Add(packets, {}).appended, 5u);

    EXPECT_TRUE(model.Clear().reset);
    EXPECT_EQ(model.Size(), 0u);
    EXPECT_EQ(model.ShownCount(), 0u);
    EXPECT_TRUE(model.Plot(kSecond).seconds.empty());
}

TEST(TrackMonitorModel, BaselineSpeedPacketsReadInTheirLocosMode)
{
    TrackMonitorModel model;
    model.SetStepsOf([](int loco) { return loco == 3 ? BaselineSteps::Steps14 : BaselineSteps::Steps28; });
    model.Add({Packet(0, {0x03, 0x7F, 0x7C}), Packet(kMs, {0x04, 0x7F, 0x7B})}, {});
    EXPECT_EQ(ShownMeanings(model), (std::vector<std::string>{"Loco 3: speed 14 of 14, forward, FL on",
                                                              "Loco 4: speed 28 of 28, forward"}));
}

TEST(TrackMonitorModel, PlotCountsKindsPerSecondLineShareAndGaps)
{
    TrackMonitorModel model;
    const std::int64_t t0 = 1000 * kSecond;
    model.Add({Packet(t0, {0x03, 0x77, 0x74}), Packet(t0 + 100 * kMs, {0x03, 0x92, 0x91}),
               Packet(t0 + 200 * kMs, {0x03, 0x77, 0x74}), Packet(t0 + 1200 * kMs, {0x82, 0xF8, 0x7A}),
               Packet(t0 + 1300 * kMs, {0xFF, 0x00, 0xFF}), Packet(t0 + 1400 * kMs, {0x03, 0x3D, 0x12, 0x2C})},
              // Signal for 600 ms, a 5 ms pause (no gap), then a 40 ms gap.
              {{t0, 600 * kMs}, {t0 + 605 * kMs, 95 * kMs}, {t0 + 740 * kMs, 500 * kMs}});

    const PlotData plot = model.Plot(t0 + 2 * kSecond);
    EXPECT_EQ(plot.toNs - plot.fromNs, TrackMonitorModel::kPlotSpanNs);
    ASSERT_EQ(plot.seconds.size(), 2u);
    const PlotSecond& first = plot.seconds[0];
    EXPECT_EQ(first.packets[static_cast<int>(PlotKind::Speed)], 2);
    EXPECT_EQ(first.packets[static_cast<int>(PlotKind::Functions)], 1);
    EXPECT_EQ(first.busyNs, 955 * kMs); // the stretch into the next second counts there
    EXPECT_EQ(plot.seconds[1].busyNs, 240 * kMs);
    const PlotSecond& second = plot.seconds[1];
    EXPECT_EQ(second.packets[static_cast<int>(PlotKind::Accessories)], 1);
    EXPECT_EQ(second.packets[static_cast<int>(PlotKind::Idle)], 1);
    EXPECT_EQ(second.packets[static_cast<int>(PlotKind::Other)], 1);
    ASSERT_EQ(plot.gaps.size(), 1u);
    EXPECT_EQ(plot.gaps[0].startNs, t0 + 700 * kMs);
    EXPECT_EQ(plot.gaps[0].lengthNs, 40 * kMs);

    // Two minutes on, all of it has left the plot.
    const PlotData later = model.Plot(t0 + 123 * kSecond);
    EXPECT_TRUE(later.seconds.empty());
    EXPECT_TRUE(later.gaps.empty());
}

TEST(TrackMonitorModel, CaptureDecodesToTheShownPacketsAndKeepsHandedImages)
{
    TrackMonitorModel model;
    TrackPacket handed = Packet(0, {0x03, 0x60, 0x63});
    handed.image = {0x55, 0x55, 0x55, 0xC6, 0xC6, 0xC6, 0x5C, 0x66, 0x99, 0xC6, 0xC6, 0x5C, 0xC6, 0x56};
    model.Add({handed, Packet(kMs, {0xC0, 0x80, 0x3F, 0x88, 0xF7}), Packet(2 * kMs, {0x82, 0xF8, 0x7A}),
               Packet(3 * kMs, {0x03, 0x60, 0x64})},
              {});
    const SerialImage capture = model.Capture();
    ASSERT_GE(capture.size(), handed.image.size());
    EXPECT_EQ(SerialImage(capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(handed.image.size())),
              handed.image);
    const DecodedLine decoded = DecodeImage(capture, 16457);
    ASSERT_EQ(decoded.packets.size(), 4u);
    for (std::size_t row = 0; row < 4; ++row)
        EXPECT_EQ(decoded.packets[row].bytes, model.Shown(row).packet->bytes) << row;
    EXPECT_EQ(decoded.packets[3].verdict, PacketVerdict::BadChecksum); // kept as it was seen

    // Only the rows asked for, and their text.
    EXPECT_EQ(DecodeImage(model.Capture({2}), 16457).packets.at(0).bytes, (std::vector<std::uint8_t>{0x82, 0xF8, 0x7A}));
    EXPECT_EQ(model.Text({0, 2}), "0.000  03 60 63  ok  Loco 3: speed 0 of 28, forward\n"
                                  "0.002  82 F8 7A  ok  Switch 5 (decoder 2, output 1): thrown\n");
}

} // namespace
} // namespace railvox
