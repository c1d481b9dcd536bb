#pragma once
// The home page the About box shows and opens: Railvox's README. A program
// installed under a prefix (<prefix>/bin) opens the README installed with it
// (<prefix>/share/doc/railvox/README.md); one run from its build tree opens
// the README its template names, the checkout's.

#include <QString>

namespace railvox {

// `programFolder` is the folder of the running program; `templateAddress`
// the address the About box's template carries.
QString HomePageAddress(const QString& programFolder, const QString& templateAddress);

} // namespace railvox
