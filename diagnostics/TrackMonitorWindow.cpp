#include "diagnostics/TrackMonitorWindow.h"

#include "diagnostics/PlacementRecord.h"
#include "diagnostics/TrackMonitorFeed.h"
#include "diagnostics/TrackPacketTable.h"
#include "diagnostics/TrackPlot.h"
#include "platform/settings/SettingsStore.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace railvox {

namespace {

// Draws a cell's text as it is, clipped to the cell: cheaper than the
// style's item drawing (which lays every text out to elide it) when a full
// list scrolls ten times a second.
class PlainTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group = (option.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        else if ((option.features & QStyleOptionViewItem::Alternate) != 0)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::AlternateBase));
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }
};

std::int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TrackMonitorWindow::TrackMonitorWindow(SettingsStore& store, TrackMonitorFeed& feed, Panel panel, QWidget* parent,
                                       std::size_t capacity)
    : QDialog(parent), store_(store), feed_(feed), panel_(std::move(panel)), model_(capacity), nowNs_(&SteadyNowNs)
{
    setWindowTitle(QStringLiteral("Track Monitor"));
    setModal(false);
    setSizeGripEnabled(true);
    if (panel_.stepsOf)
        model_.SetStepsOf(panel_.stepsOf);

    plot_ = new TrackPlot(this);

    table_ = new TrackPacketTable(model_, this);
    view_ = new QTableView(this);
    view_->setModel(table_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->setShowGrid(false);
    view_->setAlternatingRowColors(true);
    view_->setItemDelegate(new PlainTextDelegate(view_));
    // Fixed row heights and column widths: nothing is measured per row, so
    // adding rows costs the same with ten or ten thousand of them.
    QHeaderView* rows = view_->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* columns = view_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->resizeSection(TrackPacketTable::TimeColumn, fontMetrics().horizontalAdvance(QStringLiteral("00000.000")) + 16);
    columns->resizeSection(TrackPacketTable::BytesColumn,
                           fontMetrics().horizontalAdvance(QStringLiteral("00 00 00 00 00 00")) + 16);
    columns->resizeSection(TrackPacketTable::VerdictColumn,
                           fontMetrics().horizontalAdvance(QStringLiteral("bad-checksum")) + 16);

    filter_ = new QComboBox(this);
    filter_->addItem(QString());
    filter_->addItem(QStringLiteral("All addresses"));
    connect(filter_, &QComboBox::activated, this, [this] { ApplyFilter(); });
    pause_ = new QPushButton(QStringLiteral("Pause"), this);
    pause_->setCheckable(true);
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    connect(clear, &QPushButton::clicked, this, [this] { ClearPackets(); });
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    connect(copy, &QPushButton::clicked, this, [this] { CopySelection(); });
    auto* save = new QPushButton(QStringLiteral("Save..."), this);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    auto* copyKeys = new QShortcut(QKeySequence::Copy, view_);
    connect(copyKeys, &QShortcut::activated, this, [this] { CopySelection(); });
    for (QPushButton* button : {pause_, clear, copy, save})
        button->setAutoDefault(false);
    status_ = new QLabel(this);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Show:"), this));
    controls->addWidget(filter_);
    controls->addWidget(pause_);
    controls->addWidget(clear);
    controls->addWidget(copy);
    controls->addWidget(save);
    controls->addStretch(1);
    controls->addWidget(status_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plot_);
    layout->addWidget(view_, 1);
    layout->addLayout(controls);
    resize(640, 480);

    timer_ = new QTimer(this);
    timer_->setInterval(kUpdateMs);
    connect(timer_, &QTimer::timeout, this, [this] { Update(); });
    ApplyFilter();
}

TrackMonitorWindow::~TrackMonitorWindow()
{
    feed_.SetCollecting(false);
    if (placed_)
        SavePlacement(this, store_, "Settings", kPlacementKey);
}

void TrackMonitorWindow::Open()
{
    if (!placed_) {
        placed_ = true;
        if (store_.GetProfileInt("Interface", "version", 0) == 15)
            RestorePlacement(this, store_, "Settings", kPlacementKey);
    }
    feed_.SetCollecting(true);
    timer_->start();
    show();
    raise();
    activateWindow();
}

void TrackMonitorWindow::closeEvent(QCloseEvent* event)
{
    SavePlacement(this, store_, "Settings", kPlacementKey);
    QDialog::closeEvent(event);
}

void TrackMonitorWindow::hideEvent(QHideEvent* event)
{
    timer_->stop();
    feed_.SetCollecting(false);
    Update(); // what had come before the window closed
    QDialog::hideEvent(event);
}

void TrackMonitorWindow::Update()
{
    const std::int64_t now = nowNs_();
    const TrackMonitorFeed::Batch batch = feed_.Take(now);
    QScrollBar* scroll = view_->verticalScrollBar();
    const bool atEnd = scroll->value() >= scroll->maximum();
    if (filter_->currentIndex() == static_cast<int>(FilterChoice::PanelAddress))
        ApplyFilter(); // the panel may have moved on to another address
    table_->Apply(model_.Add(batch.packets, batch.activity));
    if (atEnd && !model_.Paused())
        view_->scrollToBottom();
    // The plot counts whole seconds and the status line is read, not
    // watched: both are redrawn once a second, the list every update.
    if (const std::int64_t second = now / 1'000'000'000; second != shownSecond_) {
        shownSecond_ = second;
        if (!model_.Paused())
            plot_->SetData(model_.Plot(now));
        ShowStatus();
    }
}

void TrackMonitorWindow::ApplyFilter()
{
    const int address = panel_.address ? panel_.address() : 0;
    const QString panelText = QStringLiteral("Address %1 (the panel's)").arg(address);
    if (filter_->itemText(0) != panelText)
        filter_->setItemText(0, panelText);
    const bool all = filter_->currentIndex() == static_cast<int>(FilterChoice::All);
    const TrackMonitorModel::Change change = model_.SetFilter(all ? std::nullopt : std::optional<int>(address));
    table_->Apply(change);
    if (change.reset)
        ShowStatus();
}

void TrackMonitorWindow::SetFilterChoice(FilterChoice choice)
{
    filter_->setCurrentIndex(static_cast<int>(choice));
    ApplyFilter();
}

void TrackMonitorWindow::SetPaused(bool paused)
{
    model_.SetPaused(paused);
    if (pause_->isChecked() != paused)
        pause_->setChecked(paused);
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    ShowStatus();
}

void TrackMonitorWindow::ClearPackets()
{
    table_->Apply(model_.Clear());
    plot_->SetData(model_.Plot(nowNs_()));
    ShowStatus();
}

void TrackMonitorWindow::ShowStatus()
{
    QString text = QStringLiteral("%1 of %2 packets").arg(model_.ShownCount()).arg(model_.Size());
    if (model_.Paused())
        text += QStringLiteral(", paused (%1 not kept)").arg(model_.Missed());
    if (const std::size_t dropped = feed_.Dropped(); dropped > 0)
        text += QStringLiteral(", %1 lost while busy").arg(dropped);
    status_->setText(text);
}

void TrackMonitorWindow::CopySelection()
{
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(index.row()));
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        return;
    QApplication::clipboard()->setText(QString::fromStdString(model_.Text(rows)));
}

bool TrackMonitorWindow::SaveCapture(const QString& path, QString& error)
{
    const SerialImage capture = model_.Capture();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(capture.data()), static_cast<qint64>(capture.size())) !=
            static_cast<qint64>(capture.size()) ||
        !file.flush()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void TrackMonitorWindow::OnSave()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the shown packets"),
                                                      QStringLiteral("track-capture.bin"),
                                                      QStringLiteral("Serial captures (*.bin);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveCapture(path, error))
        QMessageBox::warning(this, QStringLiteral("Track Monitor"), error);
}

} // namespace railvox
