#include "network/SpeedScale.h"

#include "decoders/DecoderLimits.h"

#include <algorithm>

namespace railvox {

int ThrottleToStep(int value, int speedMode)
{
    if (value <= 0) return 0;
    const int top = TopSpeedStep(speedMode);
    return std::clamp((value * top + 63) / 126, 1, top);
}

int StepToThrottle(int step, int speedMode)
{
    if (step <= 0) return 0;
    const int top = TopSpeedStep(speedMode);
    return std::clamp((step * 126 + top / 2) / top, 1, 126);
}

} // namespace railvox
