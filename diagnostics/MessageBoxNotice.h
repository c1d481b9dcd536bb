#pragma once
// The UserNotice of the program: real message boxes owned by one window.
#include "diagnostics/UserNotice.h"

#include <QPointer>
#include <QWidget>

namespace railvox {

class MessageBoxNotice final : public UserNotice {
public:
    explicit MessageBoxNotice(QWidget* owner = nullptr) : owner_(owner) {}
    void MessageBox(const std::string& text, const std::string& caption) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace railvox
