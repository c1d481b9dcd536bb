#pragma once
// Whether the settings file at a path may be read and saved, found by
// looking at the path without opening anything that could block (a named
// pipe) or that is not a file (a device node, a folder).
#include <string>

namespace railvox {

// Empty when `path` is a regular file (after following links) that can be
// read, or when nothing at all is there; otherwise why it cannot be read,
// e.g. "it is a named pipe (FIFO), not a regular file".
std::string SettingsReadProblem(const std::string& path);

// Empty when a settings file can be written at `path`: the file, when there,
// and the folder it is replaced in (or the nearest folder there is, which
// gets the missing ones) can be written; otherwise why not.
std::string SettingsSaveProblem(const std::string& path);

} // namespace railvox
