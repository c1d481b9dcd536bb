#pragma once
// The operating-system version query behind the port's system description.
#include <string>

namespace railvox {

// Platform identifiers: the three of the classic Windows version query, and
// one for the POSIX systems Railvox runs on.
inline constexpr int kPlatformWin32s = 0;
inline constexpr int kPlatformWindows = 1;
inline constexpr int kPlatformWindowsNt = 2;
inline constexpr int kPlatformPosix = 0x100;

struct VersionInfo {
    int platformId = -1;
    int majorVersion = 0;
    int minorVersion = 0;
    std::string servicePack; // Windows: the service-pack text
    std::string systemName; // POSIX: uname's sysname, release and machine
    std::string release;
    std::string machine;
};

class VersionQuery {
public:
    virtual ~VersionQuery() = default;
    // False when the system would not say.
    virtual bool Query(VersionInfo& info) const = 0;
};

// The running kernel, from uname(2).
class UnameVersionQuery final : public VersionQuery {
public:
    bool Query(VersionInfo& info) const override;
};

} // namespace railvox
