#include "platform/ui/ProgramWrite.h"

#include <QVariant>

namespace railvox {

namespace {
constexpr char kDepthProperty[] = "railvoxProgramWrite";
}

ProgramWrite::ProgramWrite(QWidget* control) : control_(control)
{
    if (control_)
        control_->setProperty(kDepthProperty, control_->property(kDepthProperty).toInt() + 1);
}

ProgramWrite::~ProgramWrite()
{
    if (control_)
        control_->setProperty(kDepthProperty, control_->property(kDepthProperty).toInt() - 1);
}

bool ProgramWrite::Active(const QWidget* control)
{
    return control != nullptr && control->property(kDepthProperty).toInt() > 0;
}

} // namespace railvox
