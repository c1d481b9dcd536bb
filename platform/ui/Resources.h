#pragma once
// Icons and strings from the program's resources by number, as the dialogs
// ask for them. Icon n is :/icons/n.png (its large image) with an optional
// :/icons/n-16.png (its small image).
#include <QIcon>
#include <QSize>
#include <QString>

class QPainter;

namespace railvox {

// A null icon when the resource is missing.
QIcon LoadIcon(int id);
// Only the small (16 by 16) image of icon `id`, else its large one.
QIcon LoadSmallIcon(int id);
// An empty text when there is no string with that number.
QString LoadString(int id);

// The size of a large icon (32 by 32), and drawing one with its top-left
// corner at (x, y), as a window draws its icon while minimised.
QSize SystemIconSize();
void DrawIcon(QPainter& painter, int x, int y, const QIcon& icon);

} // namespace railvox
