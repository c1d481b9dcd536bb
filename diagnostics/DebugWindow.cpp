#include "diagnostics/DebugWindow.h"

#include "diagnostics/PlacementRecord.h"
#include "platform/settings/SettingsStore.h"

namespace railvox {

namespace {
struct RowIds {
    int left, right;
};
// Rows 1 to 6, top to bottom: the left text starts as the row's caption,
// the right one as "0".
constexpr RowIds kRows[6] = {{1035, 1027}, {1036, 1028}, {1037, 1032}, {1038, 1033}, {1039, 1029}, {1040, 1030}};
constexpr int kIndexId = 1031;

QString Bits(int value)
{
    QString bits;
    for (int bit = 7; bit >= 0; --bit)
        bits += QLatin1Char((value >> bit) & 1 ? '1' : '0');
    return bits;
}
} // namespace

DebugWindow::DebugWindow(SettingsStore& store, QWidget* parent) : Dialog(kTemplateId, parent), store_(store) {}

void DebugWindow::ShowRow(int row, int value, const char* label)
{
    if (row == 0) {
        SetDlgItemInt(kIndexId, value);
        return;
    }
    if (row < 1 || row > 6)
        return;
    const RowIds& ids = kRows[row - 1];
    SetDlgItemText(ids.right, QString::fromUtf8(label != nullptr ? label : ""));
    SetDlgItemText(ids.left, Bits(value));
}

void DebugWindow::ClearRows(int firstRow)
{
    if (firstRow < 1 || firstRow > 6)
        return;
    for (int row = firstRow; row <= 6; ++row) {
        SetDlgItemText(kRows[row - 1].left, QStringLiteral(" "));
        SetDlgItemText(kRows[row - 1].right, QStringLiteral(" "));
    }
}

bool DebugWindow::OnInitDialog()
{
    Dialog::OnInitDialog();
    for (int id : {IDOK, IDCANCEL}) {
        EnableDlgItem(id, false);
        ShowDlgItem(id, false);
    }
    if (store_.GetProfileInt("Interface", "version", 0) == 15)
        RestorePlacement(this, store_, "Settings", "DebugDlg");
    return true;
}

bool DebugWindow::DestroyWindow()
{
    if (!HasWindow())
        return false;
    SavePlacement(this, store_, "Settings", "DebugDlg");
    return Dialog::DestroyWindow();
}

} // namespace railvox
