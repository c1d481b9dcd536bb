#include "console/LineHealthWarning.h"

namespace railvox {

std::optional<StatusWarning> LineHealthWarning(const LineHealthFigures& figures)
{
    if (figures.recentUnderruns <= 0)
        return std::nullopt;
    const double longestMs = static_cast<double>(figures.recentLongestHoleNs) / 1e6;
    StatusWarning warning;
    warning.text = QString::asprintf("track signal: %lld underruns in the last minute, longest hole %.1f ms",
                                     figures.recentUnderruns, longestMs);
    warning.toolTip = QString::asprintf(
        "The track signal ran dry %lld times in the last minute, for up to %.1f ms: the computer did not give "
        "Railvox the time to hand the next packet to the serial port soon enough. A decoder drops the packet "
        "before each hole, so locomotives may react late.\n"
        "What helps: close busy programs, and give Railvox real-time rights (RealtimeKit running, or a "
        "real-time priority limit for your user, such as \"rtprio 20\" in /etc/security/limits.conf).",
        figures.recentUnderruns, longestMs);
    return warning;
}

} // namespace railvox
