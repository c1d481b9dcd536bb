#include "network/SpeedScale.h"

#include "decoders/DecoderLimits.h"

#include <gtest/gtest.h>

namespace railvox {
namespace {

struct Case {
    int value, mode, step;
};

TEST(SpeedScale, ThrottleValuesBecomeStepsOfTheDecodersMode)
{
    const Case cases[] = {
        {0, 1, 0},
        {1, 1, 1},
        {2, 1, 1},
        {3, 1, 1},
        {40, 1, 9},
        {63, 1, 14},
        {126, 1, 28},
        {0, 0, 0},
        {1, 0, 1},
        {5, 0, 1},
        {126, 0, 14},
        {63, 0, 7},
        {1, 2, 1},
        {126, 2, 126},
        {64, 2, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrottleToStep(c.value, c.mode), c.step) << "value " << c.value << " mode " << c.mode;
}

TEST(SpeedScale, EveryStepReportsAValueThatGivesTheSameStepBack)
{
    for (int mode = 0; mode <= 2; ++mode)
        for (int step = 0; step <= TopSpeedStep(mode); ++step)
            EXPECT_EQ(ThrottleToStep(StepToThrottle(step, mode), mode), step) << "mode " << mode << " step " << step;
    EXPECT_EQ(StepToThrottle(1, 1), 5);
    EXPECT_EQ(StepToThrottle(28, 1), 126);
    EXPECT_EQ(StepToThrottle(14, 0), 126);
}

} // namespace
} // namespace railvox
