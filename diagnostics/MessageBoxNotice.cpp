#include "diagnostics/MessageBoxNotice.h"

#include "platform/ui/MessageBox.h"

namespace railvox {

void MessageBoxNotice::MessageBox(const std::string& text, const std::string& caption)
{
    railvox::MessageBox(owner_.data(), QString::fromStdString(text), QString::fromStdString(caption));
}

} // namespace railvox
