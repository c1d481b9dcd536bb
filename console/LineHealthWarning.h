#pragma once
// The status line's warning while the track line ran dry in the last minute:
// how often and for how long at most, and in the tool tip what that means
// and what helps.
#include "transmit/LineHealth.h"

#include <QString>

#include <optional>

namespace railvox {

struct StatusWarning {
    QString text;
    QString toolTip;
};

// None when the last minute had no underruns.
std::optional<StatusWarning> LineHealthWarning(const LineHealthFigures& figures);

} // namespace railvox
