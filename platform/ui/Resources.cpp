#include "platform/ui/Resources.h"

#include "resources/Strings.h"

#include <QFile>
#include <QPainter>

namespace railvox {

namespace {
void AddIfPresent(QIcon& icon, const QString& path)
{
    if (QFile::exists(path))
        icon.addFile(path);
}
} // namespace

QIcon LoadIcon(int id)
{
    QIcon icon;
    AddIfPresent(icon, QStringLiteral(":/icons/%1.png").arg(id));
    AddIfPresent(icon, QStringLiteral(":/icons/%1-16.png").arg(id));
    return icon;
}

QIcon LoadSmallIcon(int id)
{
    QIcon icon;
    AddIfPresent(icon, QStringLiteral(":/icons/%1-16.png").arg(id));
    if (icon.isNull())
        AddIfPresent(icon, QStringLiteral(":/icons/%1.png").arg(id));
    return icon;
}

QString LoadString(int id)
{
    return LoadResourceString(id);
}

QSize SystemIconSize()
{
    return QSize(32, 32);
}

void DrawIcon(QPainter& painter, int x, int y, const QIcon& icon)
{
    painter.drawPixmap(x, y, icon.pixmap(SystemIconSize()));
}

} // namespace railvox
