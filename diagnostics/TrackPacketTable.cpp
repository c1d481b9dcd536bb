#include "diagnostics/TrackPacketTable.h"

namespace railvox {

TrackPacketTable::TrackPacketTable(const TrackMonitorModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model), rows_(static_cast<int>(model.ShownCount()))
{
}

void TrackPacketTable::Apply(const TrackMonitorModel::Change& change)
{
    if (change.reset) {
        beginResetModel();
        rows_ = static_cast<int>(model_.ShownCount());
        endResetModel();
        return;
    }
    if (change.removedFront > 0) {
        beginRemoveRows({}, 0, static_cast<int>(change.removedFront) - 1);
        rows_ -= static_cast<int>(change.removedFront);
        endRemoveRows();
    }
    if (change.appended > 0) {
        beginInsertRows({}, rows_, rows_ + static_cast<int>(change.appended) - 1);
        rows_ += static_cast<int>(change.appended);
        endInsertRows();
    }
}

int TrackPacketTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TrackPacketTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TrackPacketTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ ||
        static_cast<std::size_t>(index.row()) >= model_.ShownCount())
        return {};
    const ShownPacket shown = model_.Shown(static_cast<std::size_t>(index.row()));
    switch (index.column()) {
    case TimeColumn: return QString::fromStdString(model_.TimeText(*shown.packet));
    case BytesColumn: return QString::fromStdString(PacketHex(shown.packet->bytes));
    case VerdictColumn: {
        const std::string_view verdict = VerdictText(shown.packet->verdict);
        return QString::fromLatin1(verdict.data(), static_cast<qsizetype>(verdict.size()));
    }
    case MeaningColumn: return QString::fromStdString(*shown.meaning);
    default: return {};
    }
}

QVariant TrackPacketTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case TimeColumn: return QStringLiteral("Time");
    case BytesColumn: return QStringLiteral("Bytes");
    case VerdictColumn: return QStringLiteral("Verdict");
    case MeaningColumn: return QStringLiteral("Meaning");
    default: return {};
    }
}

} // namespace railvox
