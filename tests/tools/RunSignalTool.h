#pragma once
// Runs the railvox-signal binary, or another program, in a process of its
// own, with the given arguments and standard input, and collects what it
// printed.
#include <string>
#include <vector>

namespace railvox::testing {

struct ToolRun {
    int status = -1; // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

ToolRun RunSignalTool(const std::vector<std::string>& args, const std::string& input = {});

// The same for any program, given by its path.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = {});

} // namespace railvox::testing
