#pragma once
// Icons and strings from the program's resources by number, as the dialogs
// ask for them. Icon n is :/icons/n.png (its large image) with an optional
// :/icons/n-16.png (its small image).
#include <QIcon>
#include <QString>

namespace railvox {

// A null icon when the resource is missing.
QIcon LoadIcon(int id);
// Only the small (16 by 16) image of icon `id`, else its large one.
QIcon LoadSmallIcon(int id);
// An empty text when there is no string with that number.
QString LoadString(int id);

} // namespace railvox
