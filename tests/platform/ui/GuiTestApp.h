#pragma once
// One QApplication for a whole test program (fonts, palettes and widgets
// need it), created by the first fixture that asks for it.

#include <QApplication>

namespace railvox::test {

inline QApplication& GuiTestApp()
{
    static int argc = 1;
    static char name[] = "railvox-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A font without anti-aliasing, so that glyph pixels have exactly the text
// colour and tests can look for it.
inline QFont CrispFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace railvox::test
