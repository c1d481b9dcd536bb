#pragma once
// Message boxes with a text, a caption and an OK button.
#include <QString>
#include <QWidget>

namespace railvox {

// Shows the box modally, owned by `owner` (may be null); answers IDOK.
int MessageBox(QWidget* owner, const QString& text, const QString& caption);

} // namespace railvox
