#pragma once
// The metrics the templates were laid out with, over whatever style the
// program runs in: radio buttons and check boxes with a 13-pixel indicator
// and 4 pixels between it and the text, so that the templates' texts fit
// beside them.
#include <QProxyStyle>

namespace railvox {

class DialogStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // One instance for all dialogs, going with the application.
    static QStyle* Instance();
};

} // namespace railvox
