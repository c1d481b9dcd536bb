#include "platform/serial/SerialErrors.h"

#include "platform/serial/SerialConstants.h"

#include <cerrno>
#include <cstring>

namespace railvox {

std::string SystemErrorText(int code)
{
    switch (code) {
    case kErrorInvalidParameter:
        return "The parameter is incorrect.";
    case kErrorIoIncomplete:
        return "Overlapped I/O event is not in a signaled state.";
    case kErrorIoPending:
        return "Overlapped I/O operation is in progress.";
    default:
        break;
    }
    char buffer[256];
    // GNU strerror_r answers a pointer that may or may not be `buffer`.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text;
}

std::string OpenErrorText(int code)
{
    std::string text = SystemErrorText(code);
    if (code == ENOTTY)
        text += " (not a serial port)";
    return text;
}

bool IsDeviceLost(int code)
{
    return code == EIO || code == ENXIO || code == ENODEV;
}

} // namespace railvox
