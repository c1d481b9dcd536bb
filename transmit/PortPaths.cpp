#include "transmit/PortPaths.h"

namespace railvox {

std::string DefaultPortPath(int portNumber)
{
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::string PortPathKey(int portNumber)
{
    return "port" + std::to_string(portNumber);
}

} // namespace railvox
