#include "platform/ui/MessageBox.h"

#include "platform/ui/WindowMessage.h"

#include <QMessageBox>

namespace railvox {

int MessageBox(QWidget* owner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}

} // namespace railvox
