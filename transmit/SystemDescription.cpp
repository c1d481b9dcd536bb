#include "transmit/SystemDescription.h"

#include "platform/system/VersionQuery.h"

namespace railvox {

std::string DescribeVersion(const VersionInfo& info)
{
    const std::string& sp = info.servicePack;
    switch (info.platformId) {
    case kPlatformWin32s:
        return "Microsoft® Windows 3.1(TM)";
    case kPlatformWindows:
        switch (info.minorVersion) {
        case 0: return "Microsoft® Windows 95(TM) " + sp;
        case 10: return "Microsoft® Windows 98(TM) " + sp;
        case 90: return "Microsoft® Windows Millenium(TM) " + sp;
        default: return "unknown Microsoft® Windows release" + sp;
        }
    case kPlatformWindowsNt:
        switch (info.majorVersion) {
        case 3: return "Microsoft® Windows NT 3.x (TM) " + sp;
        case 4: return "Microsoft® Windows NT 4.0 (TM) " + sp;
        case 5: return "Microsoft® Windows 2000(TM) " + sp;
        default: return "Microsoft® Windows 2xxx " + sp;
        }
    case kPlatformPosix: {
        // The kernel, as `uname -srm` names it.
        std::string text = info.systemName;
        for (const std::string* part : {&info.release, &info.machine}) {
            if (!part->empty())
                text += (text.empty() ? "" : " ") + *part;
        }
        return text.empty() ? "hmm, what happened with the OS !?!" : text;
    }
    default:
        return "hmm, what happened with the OS !?!";
    }
}

bool DescribeSystem(const VersionQuery& query, std::string& description)
{
    VersionInfo info;
    if (!query.Query(info))
        return false;
    description = DescribeVersion(info);
    return true;
}

} // namespace railvox
