#include "platform/ui/DialogStyle.h"

#include <QApplication>
#include <QPointer>

namespace railvox {

namespace {

constexpr int kIndicator = 13;
constexpr int kIndicatorSpacing = 4;

} // namespace

int DialogStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: return kIndicator;
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing: return kIndicatorSpacing;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QStyle* DialogStyle::Instance()
{
    static QPointer<DialogStyle> style;
    if (style.isNull()) {
        style = new DialogStyle;
        style->setParent(qApp);
    }
    return style.data();
}

} // namespace railvox
