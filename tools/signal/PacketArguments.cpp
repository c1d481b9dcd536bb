#include "tools/signal/PacketArguments.h"

#include "platform/system/ParseNumber.h"
#include "tools/signal/SignalCommand.h"

#include <algorithm>
#include <optional>

namespace railvox::signal {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

const std::string& Argument(const std::vector<std::string>& args, std::size_t i, const std::string& name)
{
    if (i >= args.size())
        throw UsageError("no " + name + " given");
    return args[i];
}

int ParseAddress(const std::string& text, int highest, const std::string& kind)
{
    const std::optional<int> address = ParseNumber(text);
    if (!address || *address < 0 || *address > highest)
        throw UsageError("ADDRESS must be a number from 0 to " + std::to_string(highest) + " for " + kind + ", not '" +
                         text + "'");
    return *address;
}

int ParseNumberIn(const std::string& name, const std::string& text, int low, int high)
{
    const std::optional<int> number = ParseNumber(text);
    if (!number || *number < low || *number > high)
        throw UsageError(name + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    return *number;
}

int OnOff(const std::string& option, const std::string& value)
{
    if (value == "on")
        return 1;
    if (value == "off")
        return 0;
    throw UsageError(option + " must be on or off, not '" + value + "'");
}

void ForEachOption(const std::vector<std::string>& args, std::size_t from, const std::string& kind,
                   const std::vector<std::string>& options, const std::vector<std::string>& flags,
                   const std::function<void(const std::string& option, const std::string& value)>& take)
{
    for (std::size_t i = from; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option.resize(eq);
        }
        if (!Contains(options, option)) {
            if (option.rfind("-", 0) == 0)
                throw UsageError("unknown option " + option + " for " + kind);
            throw UsageError("unexpected argument '" + option + "'");
        }
        if (Contains(flags, option)) {
            if (value)
                throw UsageError(option + " takes no value");
            take(option, "");
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size())
                throw UsageError(option + " needs a value");
            value = args[++i];
        }
        take(option, *value);
    }
}

} // namespace railvox::signal
