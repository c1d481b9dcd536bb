#pragma once
// String resources by number (strings.json in the resources).
#include <QString>

namespace railvox {

// The string with that number; empty when there is none.
QString LoadResourceString(int id);

} // namespace railvox
