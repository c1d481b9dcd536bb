#include "resources/HomePage.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace railvox {

QString HomePageAddress(const QString& programFolder, const QString& templateAddress)
{
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/" RAILVOX_DOCS_FROM_PROGRAM "/README.md"));
    if (QFileInfo(installed).isFile())
        return QUrl::fromLocalFile(installed).toString();
    return templateAddress;
}

} // namespace railvox
