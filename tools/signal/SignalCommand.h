#pragma once
// What every railvox-signal command provides, and what it is handed.
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace railvox::signal {

struct CommandContext {
    std::vector<std::string> args; // after the command name
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

struct SignalCommand {
    const char* name;
    const char* usage; // the arguments, e.g. "BYTE... [--trace]"
    const char* summary; // one line for the command list
    // Answers the exit status; throws UsageError for bad arguments.
    int (*run)(CommandContext& context);
};

// Bad arguments: main prints the message and the command's usage and exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

} // namespace railvox::signal
