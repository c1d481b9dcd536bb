#include "resources/Strings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace railvox {

QString LoadResourceString(int id)
{
    static const QJsonObject table = [] {
        QFile file(QStringLiteral(":/strings.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return table.value(QString::number(id)).toString();
}

} // namespace railvox
