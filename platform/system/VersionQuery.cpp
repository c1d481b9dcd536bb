#include "platform/system/VersionQuery.h"

#include <cstdio>
#include <sys/utsname.h>

namespace railvox {

bool UnameVersionQuery::Query(VersionInfo& info) const
{
    utsname names{};
    if (::uname(&names) != 0)
        return false;
    info = VersionInfo{};
    info.platformId = kPlatformPosix;
    info.systemName = names.sysname;
    info.release = names.release;
    info.machine = names.machine;
    std::sscanf(names.release, "%d.%d", &info.majorVersion, &info.minorVersion);
    return true;
}

} // namespace railvox
