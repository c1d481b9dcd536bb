#include "platform/ui/ControlId.h"

#include <QVariant>
#include <QWidget>

namespace railvox {

namespace {
constexpr char kIdProperty[] = "railvoxControlId";
constexpr char kStyleProperty[] = "railvoxControlStyle";
} // namespace

void SetControlId(QWidget* control, int id)
{
    if (control != nullptr)
        control->setProperty(kIdProperty, id);
}

int ControlIdOf(const QWidget* control)
{
    if (control == nullptr)
        return 0;
    const QVariant id = control->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* FindControl(const QWidget* window, int id)
{
    if (window == nullptr)
        return nullptr;
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant value = child->property(kIdProperty);
        if (value.isValid() && value.toInt() == id)
            return child;
    }
    return nullptr;
}

std::uint32_t GetStyle(const QWidget* control)
{
    if (control == nullptr)
        return 0;
    return control->property(kStyleProperty).toUInt();
}

void SetStyle(QWidget* control, std::uint32_t styleBits)
{
    if (control != nullptr)
        control->setProperty(kStyleProperty, styleBits);
}

std::uint32_t ModifyStyle(QWidget* control, std::uint32_t remove, std::uint32_t add)
{
    const std::uint32_t old = GetStyle(control);
    SetStyle(control, (old & ~remove) | add);
    return old;
}

} // namespace railvox
