#pragma once
// One QApplication for a whole test program (fonts, palettes and widgets
// need it). The first fixture that asks creates it; it is destroyed when the
// tests are done, before the program's static objects go. Test programs
// that use it compile GuiTestApp.cpp in.

#include <QApplication>
#include <QFont>

namespace railvox::test {

QApplication& GuiTestApp();

// A font without anti-aliasing, so that glyph pixels have exactly the text
// colour and tests can look for it.
QFont CrispFont();

} // namespace railvox::test
