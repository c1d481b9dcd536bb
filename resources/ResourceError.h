#pragma once
// The toolkit's resource error: a template, picture or icon the program needs
// is missing or unreadable. It ends the opening of the dialog that needed it.
#include <stdexcept>
#include <string>

namespace railvox {

class ResourceError : public std::runtime_error {
public:
    explicit ResourceError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace railvox
