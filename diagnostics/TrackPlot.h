#pragma once
// The Track window's live plot of the last two minutes: packets per second
// by kind (lines, left scale), the share of line time carrying signal
// (shaded, right scale, 0 to 100 %) and the gaps where the line idled
// (red marks along the bottom). Drawn with the toolkit's painter from the
// figures the monitor model keeps; it is repainted when given new figures,
// never per packet.
#include "diagnostics/TrackMonitorModel.h"

#include <QColor>
#include <QWidget>

namespace railvox {

class TrackPlot final : public QWidget {
    Q_OBJECT

public:
    explicit TrackPlot(QWidget* parent = nullptr);

    void SetData(PlotData data);
    const PlotData& Data() const { return data_; }

    static QColor KindColour(PlotKind kind);
    static const char* KindName(PlotKind kind);

    QSize sizeHint() const override { return {560, 150}; }
    QSize minimumSizeHint() const override { return {240, 100}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlotData data_;
};

} // namespace railvox
