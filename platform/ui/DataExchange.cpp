#include "platform/ui/DataExchange.h"

#include "platform/ui/ControlAttachment.h"
#include "platform/ui/Dialog.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace railvox {

void DDX_Control(DataExchange& dx, int id, ControlAttachment& member)
{
    if (!member.IsAttached())
        member.Attach(dx.dialog().GetDlgItem(id));
}

namespace {
std::vector<QRadioButton*> RadioGroup(const Dialog& dialog, int firstId)
{
    std::vector<QRadioButton*> group;
    const int first = dialog.TemplateIndexOf(firstId);
    if (first < 0)
        return group;
    const auto& controls = dialog.Controls();
    const auto& templates = dialog.Template().controls;
    for (std::size_t i = static_cast<std::size_t>(first); i < controls.size(); ++i) {
        auto* radio = qobject_cast<QRadioButton*>(controls[i]);
        if (radio == nullptr || (i != static_cast<std::size_t>(first) && templates[i].flags.group))
            break;
        group.push_back(radio);
    }
    return group;
}
} // namespace

void DDX_Radio(DataExchange& dx, int firstId, int& value)
{
    const std::vector<QRadioButton*> group = RadioGroup(dx.dialog(), firstId);
    if (group.empty())
        return;
    if (dx.saving()) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked())
                value = static_cast<int>(i);
        return;
    }
    // An exclusive group refuses to uncheck its last button; loosen it while
    // setting the buttons so that "none checked" can be shown too.
    QButtonGroup* buttons = group.front()->group();
    const bool exclusive = buttons != nullptr && buttons->exclusive();
    if (exclusive)
        buttons->setExclusive(false);
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->setChecked(static_cast<int>(i) == value);
    if (exclusive)
        buttons->setExclusive(true);
}

} // namespace railvox
