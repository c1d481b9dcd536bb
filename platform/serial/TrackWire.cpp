#include "platform/serial/TrackWire.h"

#include <cstdlib>
#include <unistd.h>

namespace railvox {

void EncodeTrackRecord(const TrackRecord& record, std::uint8_t out[kTrackRecordSize])
{
    const auto time = static_cast<std::uint64_t>(record.lineTimeNs);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(time >> (8 * i));
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<std::uint8_t>(record.baud >> (8 * i));
    out[12] = record.value;
    out[13] = kTrackWireVersion;
    out[14] = 0;
    out[15] = 0;
}

bool DecodeTrackRecord(const std::uint8_t in[kTrackRecordSize], TrackRecord& record)
{
    if (in[13] != kTrackWireVersion || in[14] != 0 || in[15] != 0)
        return false;
    std::uint64_t time = 0;
    for (int i = 0; i < 8; ++i)
        time |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    std::uint32_t baud = 0;
    for (int i = 0; i < 4; ++i)
        baud |= static_cast<std::uint32_t>(in[8 + i]) << (8 * i);
    record.lineTimeNs = static_cast<std::int64_t>(time);
    record.baud = baud;
    record.value = in[12];
    return true;
}

std::string TrackSocketPath()
{
    if (const char* path = std::getenv("RAILVOX_TRACK_SOCKET"); path && *path)
        return path;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/railvox/track";
    return "/tmp/railvox-" + std::to_string(::getuid()) + "/track";
}

} // namespace railvox
