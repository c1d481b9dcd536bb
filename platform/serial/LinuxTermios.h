#pragma once
// Line settings through termios2, which takes any baud rate (BOTHER). The
// kernel's termios2 header cannot share a file with glibc's <termios.h>, so
// it lives behind these few functions alone.
#include "platform/serial/LineSettings.h"

namespace railvox {

class LinuxSystemCalls;

// Each answers 0 or an errno value; the ioctls go through `calls`.
int ReadTermiosLine(LinuxSystemCalls& calls, int fd, LineSettings& settings);
// Applies `settings` raw (no echo, no line editing, no character
// translation, reads answer at once) and reads the rate back: a device that
// cannot run the exact rate answers EINVAL.
int ApplyTermiosLine(LinuxSystemCalls& calls, int fd, const LineSettings& settings);
// The rate the device runs at now.
int ReadTermiosBaud(LinuxSystemCalls& calls, int fd, unsigned& baud);

} // namespace railvox
