#pragma once
// Network throttles speak in speed values 0 to 126 whatever the decoder's
// speed-step mode; the decoder table speaks in steps of the decoder's mode
// (TopSpeedStep: 14, 28 or 126). These two functions translate between them.

namespace railvox {

// 0 stops; otherwise round(value x top step / 126), at least 1. `value` must lie in 0..126.
int ThrottleToStep(int value, int speedMode);

// The inverse for reporting: 0 for step 0, otherwise round(step x 126 / top step), at least 1.
int StepToThrottle(int step, int speedMode);

} // namespace railvox
