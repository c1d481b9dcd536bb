#pragma once
// Message boxes with a text, a caption and an OK button.
#include "diagnostics/UserNotice.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace railvox {

// Shows the box modally, owned by `owner` (may be null); answers IDOK.
int MessageBox(QWidget* owner, const QString& text, const QString& caption);

// The UserNotice of the program: real message boxes owned by one window.
class MessageBoxNotice final : public UserNotice {
public:
    explicit MessageBoxNotice(QWidget* owner = nullptr) : owner_(owner) {}
    void MessageBox(const std::string& text, const std::string& caption) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace railvox
