#pragma once
// The one way logic code shows the operator a message box (text and an OK
// button). The console provides the real one; tests record the texts.
#include <string>

namespace railvox {

class UserNotice {
public:
    virtual ~UserNotice() = default;
    virtual void MessageBox(const std::string& text, const std::string& caption) = 0;
};

} // namespace railvox
