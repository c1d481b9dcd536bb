#include "tools/signal/TraceCapture.h"

#include "platform/system/UniqueFd.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace railvox::signal {

TraceCapture::TraceCapture(bool capture) : fileName_("/dev/null")
{
    if (!capture) {
        return;
    }
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/railvox-signal-trace-XXXXXX";
    if (!UniqueFd(::mkstemp(pattern.data())).Valid()) {
        return; // tracing then shows nothing; the command itself still runs
    }
    fileName_ = pattern;
    temporary_ = true;
}

TraceCapture::~TraceCapture()
{
    if (temporary_) {
        ::unlink(fileName_.c_str());
    }
}

std::vector<std::string> TraceCapture::Lines() const
{
    std::vector<std::string> lines;
    if (!temporary_) {
        return lines;
    }
    std::ifstream in(fileName_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace railvox::signal
