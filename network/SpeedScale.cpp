#include "network/SpeedScale.h"

#include <algorithm>

namespace railvox {

int TopStepOfMode(int speedMode) {
    switch (speedMode) {
    case 0: return 14;
    case 2: return 126;
    default: return 28;
    }
}

int ThrottleToStep(int value, int speedMode) {
    if (value <= 0) return 0;
    const int top = TopStepOfMode(speedMode);
    return std::clamp((value * top + 63) / 126, 1, top);
}

int StepToThrottle(int step, int speedMode) {
    if (step <= 0) return 0;
    const int top = TopStepOfMode(speedMode);
    return std::clamp((step * 126 + top / 2) / top, 1, 126);
}

} // namespace railvox
