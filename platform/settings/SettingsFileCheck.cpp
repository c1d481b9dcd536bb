#include "platform/settings/SettingsFileCheck.h"

#include "platform/system/UniqueFd.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace railvox {

namespace {

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

std::string NotAFile(mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe (FIFO)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something else";
    return std::string("it is ") + kind + ", not a regular file";
}

std::string Parent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CanWrite(const std::string& path, int mode = W_OK)
{
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

} // namespace

std::string SettingsReadProblem(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : ErrnoText(errno);
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "it is a link whose target does not exist" : ErrnoText(errno);
    if (!S_ISREG(info.st_mode))
        return NotAFile(info.st_mode);
    // Opened without waiting, in case it was swapped for a pipe since.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return ErrnoText(errno);
    if (::fstat(fd.Get(), &info) != 0)
        return ErrnoText(errno);
    if (!S_ISREG(info.st_mode))
        return NotAFile(info.st_mode);
    return {};
}

std::string SettingsSaveProblem(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !CanWrite(path))
        return ErrnoText(errno);
    // The file is replaced by a new one written beside it; missing folders
    // are made in the nearest one there is.
    for (std::string folder = Parent(path);; folder = Parent(folder)) {
        if (::stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return folder + " is not a folder";
            if (!CanWrite(folder, W_OK | X_OK))
                return folder + ": " + ErrnoText(errno);
            return {};
        }
        if (errno != ENOENT)
            return folder + ": " + ErrnoText(errno);
        if (folder == "/" || folder == ".")
            return {};
    }
}

} // namespace railvox
