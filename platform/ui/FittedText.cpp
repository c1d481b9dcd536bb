#include "platform/ui/FittedText.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace railvox {

QString FitText(const QFont& font, const QString& text, QSize box)
{
    const QFontMetrics metrics(font);
    const QRect needed = metrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, text);
    if (needed.height() <= box.height() && needed.width() <= box.width())
        return text;
    // As many lines as the box holds, measured the way the text is drawn.
    int lines = 1;
    while (lines < 100 && metrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap,
                                               QString(QStringLiteral("X\n")).repeated(lines) + QLatin1Char('X'))
                                  .height() <= box.height())
        ++lines;

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QString fitted;
    layout.beginLayout();
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        if (n + 1 < lines) {
            fitted += text.mid(line.textStart(), line.textLength()).trimmed() + QLatin1Char('\n');
            continue;
        }
        fitted += metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, box.width());
    }
    layout.endLayout();
    return fitted;
}

} // namespace railvox
