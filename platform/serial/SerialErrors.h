#pragma once
// Texts and classes of the layer's status codes.
#include <string>

namespace railvox {

// The system's message for `code`: strerror for system error numbers, our
// own words for the layer's codes 87, 996 and 997.
std::string SystemErrorText(int code);

// SystemErrorText, with what the code means when a device path is opened as
// a serial port: ENOTTY says the path is no serial port.
std::string OpenErrorText(int code);

// True for the codes a device answers once it has gone away (a USB adapter
// pulled out, a hung-up terminal): nothing will work on it again.
bool IsDeviceLost(int code);

} // namespace railvox
