#include "platform/serial/LinuxTermios.h"

#include "platform/serial/LinuxSystemCalls.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

namespace railvox {

namespace {

int Get(LinuxSystemCalls& calls, int fd, termios2& t)
{
    while (calls.Ioctl(fd, TCGETS2, &t) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

int ReadTermiosLine(LinuxSystemCalls& calls, int fd, LineSettings& settings)
{
    termios2 t{};
    if (int e = Get(calls, fd, t))
        return e;
    settings = LineSettings{};
    settings.baudRate = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: settings.byteSize = 5; break;
    case CS6: settings.byteSize = 6; break;
    case CS7: settings.byteSize = 7; break;
    default: settings.byteSize = 8; break;
    }
    if (t.c_cflag & PARENB) {
        const bool odd = t.c_cflag & PARODD;
        if (t.c_cflag & CMSPAR)
            settings.parity = odd ? Parity::Mark : Parity::Space;
        else
            settings.parity = odd ? Parity::Odd : Parity::Even;
        settings.parityCheck = t.c_iflag & INPCK;
    }
    settings.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    settings.binary = !(t.c_iflag & (ICRNL | INLCR | IGNCR)) && !(t.c_oflag & OPOST);
    settings.outxCtsFlow = t.c_cflag & CRTSCTS;
    settings.rtsControl = (t.c_cflag & CRTSCTS) ? RtsControl::Handshake : RtsControl::Disabled;
    settings.outX = t.c_iflag & IXON;
    settings.inX = t.c_iflag & IXOFF;
    return 0;
}

int ApplyTermiosLine(LinuxSystemCalls& calls, int fd, const LineSettings& settings)
{
    termios2 t{};
    if (int e = Get(calls, fd, t))
        return e;
    if (settings.baudRate == 0)
        return EINVAL;

    t.c_iflag = 0;
    if (settings.parity != Parity::None && settings.parityCheck)
        t.c_iflag |= INPCK;
    else
        t.c_iflag |= IGNPAR;
    if (settings.outX)
        t.c_iflag |= IXON;
    if (settings.inX)
        t.c_iflag |= IXOFF;
    t.c_oflag = 0;
    t.c_lflag = 0;

    t.c_cflag = CREAD | CLOCAL | HUPCL;
    switch (settings.byteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return EINVAL;
    }
    switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    case Parity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    switch (settings.stopBits) {
    case StopBits::One: break;
    case StopBits::Two: t.c_cflag |= CSTOPB; break;
    case StopBits::OnePointFive: return EINVAL; // not on Linux
    }
    if (settings.outxCtsFlow || settings.rtsControl == RtsControl::Handshake)
        t.c_cflag |= CRTSCTS;

    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = settings.baudRate;
    t.c_ispeed = settings.baudRate;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    while (calls.Ioctl(fd, TCSETS2, &t) != 0) {
        if (errno != EINTR)
            return errno;
    }
    unsigned actual = 0;
    if (int e = ReadTermiosBaud(calls, fd, actual))
        return e;
    return actual == settings.baudRate ? 0 : EINVAL;
}

int ReadTermiosBaud(LinuxSystemCalls& calls, int fd, unsigned& baud)
{
    termios2 t{};
    if (int e = Get(calls, fd, t))
        return e;
    baud = t.c_ospeed;
    return 0;
}

} // namespace railvox
