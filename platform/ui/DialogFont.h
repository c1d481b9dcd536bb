#pragma once
// The font of template-built dialogs: a Linux sans face whose size matches
// the 8-point dialog font the templates' dialog units are based on (an
// average character of about 6 pixels, a line of about 13).
#include <QFont>

namespace railvox {

QFont DialogFont(int points = 8);

} // namespace railvox
