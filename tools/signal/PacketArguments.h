#pragma once
// The arguments every kind of `railvox-signal packet` reads alike: the
// decoder address, plain numbers in a range, on|off values and the options
// after the positional arguments ("--name value" or "--name=value").
// Every refusal is a UsageError that names the argument or option.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace railvox::signal {

// args[i], the argument called `name` in the usage; "no NAME given" when
// there are fewer arguments.
const std::string& Argument(const std::vector<std::string>& args, std::size_t i, const std::string& name);

// ADDRESS for `kind`, 0 to `highest`.
int ParseAddress(const std::string& text, int highest, const std::string& kind);

// A decimal number from `low` to `high`; `name` is the argument's name in
// the usage, e.g. "CV".
int ParseNumberIn(const std::string& name, const std::string& text, int low, int high);

// 1 for on, 0 for off.
int OnOff(const std::string& option, const std::string& value);

// Hands each option from args[from] on to `take` in the order given, with
// its value ("" for a flag). `options` are the ones `kind` takes, `flags`
// those among them without a value. Unknown options, stray arguments and
// missing or surplus values are refused.
void ForEachOption(const std::vector<std::string>& args, std::size_t from, const std::string& kind,
                   const std::vector<std::string>& options, const std::vector<std::string>& flags,
                   const std::function<void(const std::string& option, const std::string& value)>& take);

} // namespace railvox::signal
