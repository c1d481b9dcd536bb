#pragma once
// The Track window's list as a Qt item model: the packets the monitor
// model shows, in four columns (time, bytes, verdict, meaning). It follows
// the monitor model's changes one batch at a time.
#include "diagnostics/TrackMonitorModel.h"

#include <QAbstractTableModel>

namespace railvox {

class TrackPacketTable final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TimeColumn = 0,
                  BytesColumn,
                  VerdictColumn,
                  MeaningColumn,
                  ColumnCount };

    explicit TrackPacketTable(const TrackMonitorModel& model, QObject* parent = nullptr);

    // After the monitor model changed by `change`.
    void Apply(const TrackMonitorModel::Change& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TrackMonitorModel& model_;
    int rows_ = 0; // what the views have been told
};

} // namespace railvox
