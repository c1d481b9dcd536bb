#pragma once
// The line levels of one asynchronous serial frame, 8N1: the start bit low,
// the 8 data bits least significant first, the stop bit high. Adjacent bit
// times of the same level are merged into one run.
#include <array>
#include <cstdint>

namespace railvox {

struct LevelRun {
    bool high = false;
    int bitTimes = 0;
};

struct FrameRuns {
    std::array<LevelRun, 10> runs{};
    int count = 0; // the first run is always low, the last always high
};

constexpr FrameRuns FrameWaveform(std::uint8_t byte)
{
    FrameRuns frame;
    // Ten bit times: start (0), data bits 0..7, stop (1).
    const unsigned line = (1u << 9) | (static_cast<unsigned>(byte) << 1);
    for (int i = 0; i < 10; ++i) {
        const bool high = (line >> i) & 1u;
        if (frame.count > 0 && frame.runs[frame.count - 1].high == high) {
            ++frame.runs[frame.count - 1].bitTimes;
        } else {
            frame.runs[frame.count++] = LevelRun{high, 1};
        }
    }
    return frame;
}

} // namespace railvox
