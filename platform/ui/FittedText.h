#pragma once
// A text fitted into a box of a few lines: wrapped at word boundaries (or
// anywhere within a word longer than a line), and, when it needs more lines
// than the box holds, its last line cut with an ellipsis.
#include <QFont>
#include <QSize>
#include <QString>

namespace railvox {

// `text` itself when it fits `box` wrapped; otherwise the lines that fit,
// joined by line breaks, the last one ending in an ellipsis.
QString FitText(const QFont& font, const QString& text, QSize box);

} // namespace railvox
