#include "platform/ui/ControlAttachment.h"

#include "platform/ui/ControlId.h"

namespace railvox {

bool ControlAttachment::Attach(QWidget* control)
{
    if (control == nullptr || attached_)
        return false;
    widget_ = control;
    attached_ = true;
    PreSubclassWindow();
    return true;
}

bool ControlAttachment::SubclassDlgItem(int id, QWidget* window)
{
    return Attach(FindControl(window, id));
}

int ControlAttachment::GetDlgCtrlID() const
{
    return widget_ ? ControlIdOf(widget_) : 0;
}

} // namespace railvox
