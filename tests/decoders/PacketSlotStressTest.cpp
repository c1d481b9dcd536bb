// One thread rebuilds a decoder's packets as fast as it can while another
// reads them: every image read must be complete and one of those built.
#include "decoders/Decoder.h"
#include "tests/decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace railvox {
namespace {

class PacketSlotStress : public ::testing::Test, protected testing::DecoderFakes {};

TEST_F(PacketSlotStress, ReaderOnlyEverSeesWholeImagesThatWereBuilt)
{
    constexpr int kAddress = 300; // long address: 4- and 5-byte packets
    constexpr int kRebuilds = 20000;

    // Every image the writer can produce, built beforehand on this thread.
    std::set<SerialImage> speedImages, groupImages;
    {
        Decoder reference(window, kAddress, log, notice);
        for (int mode : {1, 2}) {
            reference.SetSpeedMode(mode);
            for (int step = 0; step <= 28; ++step) {
                reference.SetSpeed(step);
                PacketRef image;
                int length = 0;
                reference.GetSpeedPacket(image, length);
                speedImages.insert(*image);
            }
        }
        for (int on : {0, 1}) {
            reference.SetFunction(2, on);
            PacketRef image;
            int length = 0;
            reference.GetFunctionGroup1Packet(image, length);
            groupImages.insert(*image);
        }
    }

    Decoder decoder(window, kAddress, log, notice);
    decoder.SetSpeed(0);
    decoder.SetFunction(2, 0);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kRebuilds; ++i) {
            decoder.SetSpeedMode(1 + (i / 29) % 2);
            decoder.SetSpeed(i % 29);
            decoder.SetFunction(2, i % 2);
        }
        done.store(true);
    });

    long reads = 0, bad = 0;
    auto check = [&](const std::set<SerialImage>& built, void (Decoder::*get)(PacketRef&, int&) const) {
        PacketRef image;
        int length = 0;
        (decoder.*get)(image, length);
        ++reads;
        if (length == 0 || !image || static_cast<int>(image->size()) != length || !built.count(*image))
            ++bad;
    };
    while (!done.load()) {
        check(speedImages, &Decoder::GetSpeedPacket);
        check(groupImages, &Decoder::GetFunctionGroup1Packet);
        if (decoder.SpeedLength() <= 0)
            ++bad;
    }
    writer.join();

    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
}

} // namespace
} // namespace railvox
