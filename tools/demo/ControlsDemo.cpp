// Opens the custom controls, the About box or the Port Settings dialog, for
// looking at them (and taking the README's screenshots):
//
//   railvox-controls-demo panel|about|port-settings [--quit-after MS]
//
// "panel" shows every shaped button in every state it draws (normal,
// pressed, focused, flat, disabled; the arrow in all four directions) as
// the pictures DrawItem paints, with a row of live buttons below. The Port
// Settings dialog keeps its settings in a temporary folder, away from the
// operator's own.

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "controls/AboutDlg.h"
#include "controls/ArrowButton.h"
#include "controls/PillButton.h"
#include "controls/RoundButton.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ControlId.h"
#include "resources/ResourceError.h"
#include "transmit/dialog/PortSettingsDlg.h"

namespace railvox {
namespace {

struct Column {
    const char* title;
    ItemState state;
    bool flat;
};
const Column kColumns[] = {
    {"normal", {}, false},
    {"pressed", {.selected = true}, false},
    {"focused", {.focus = true}, false},
    {"flat", {}, true},
    {"disabled", {.disabled = true}, false},
};

enum class Kind { Round,
                  RoundLit,
                  Pill,
                  PillRound,
                  ArrowUp,
                  ArrowDown,
                  ArrowLeft,
                  ArrowRight };
struct Row {
    const char* title;
    Kind kind;
    const char* caption;
    int width, height; // dialog units, as the control panel's template has them
};
const Row kRows[] = {
    {"Round", Kind::Round, "F1", 15, 14},
    {"Round, lit", Kind::RoundLit, "F2", 15, 14},
    {"Pill", Kind::Pill, "Straight", 50, 14},
    {"Pill, round", Kind::PillRound, "On", 14, 14},
    {"Arrow up", Kind::ArrowUp, "", 25, 25},
    {"Arrow down", Kind::ArrowDown, "", 25, 25},
    {"Arrow left", Kind::ArrowLeft, "", 25, 25},
    {"Arrow right", Kind::ArrowRight, "", 25, 25},
};

constexpr int kLeft = 50; // first column, dialog units
constexpr int kColumnStep = 56;
constexpr int kTop = 16;
constexpr int kLiveId = 1900;

std::unique_ptr<OwnerDrawButton> MakeShapedButton(Kind kind)
{
    switch (kind) {
    case Kind::Round: return std::make_unique<RoundButton>();
    case Kind::RoundLit: {
        auto round = std::make_unique<RoundButton>();
        round->filled = true;
        round->lit = true;
        return round;
    }
    case Kind::Pill:
    case Kind::PillRound: return std::make_unique<PillButton>();
    default: return std::make_unique<ArrowButton>();
    }
}

int ArrowDirection(Kind kind)
{
    switch (kind) {
    case Kind::ArrowUp: return ArrowButton::kUp;
    case Kind::ArrowDown: return ArrowButton::kDown;
    case Kind::ArrowLeft: return ArrowButton::kLeft;
    default: return ArrowButton::kRight;
    }
}

DialogTemplate PanelTemplate(std::vector<int>& rowTops)
{
    DialogTemplate t;
    t.id = 0;
    t.caption = QStringLiteral("Railvox controls");
    t.fontFace = QStringLiteral("MS Sans Serif");
    t.flags.caption = true;
    t.flags.systemMenu = true;
    int id = 2000;
    for (int c = 0; c < 5; ++c)
        t.controls.push_back({-1, ControlKind::CentreText, QString::fromLatin1(kColumns[c].title), {kLeft + c * kColumnStep - 8, 4, 50, 8}, {}});
    int y = kTop;
    for (const Row& row : kRows) {
        rowTops.push_back(y);
        t.controls.push_back({-1, ControlKind::LeftText, QString::fromLatin1(row.title), {5, y + 3, 45, 8}, {}});
        for (int c = 0; c < 5; ++c) {
            ControlTemplate cell{id++, ControlKind::PushButton, QString::fromLatin1(row.caption), {kLeft + c * kColumnStep, y, row.width, row.height}, {}};
            cell.flags.flat = kColumns[c].flat;
            t.controls.push_back(cell);
        }
        y += row.height + 6;
    }
    t.controls.push_back({-1, ControlKind::LeftText, QStringLiteral("Live (click, Tab, Space):"), {5, y + 4, 90, 8}, {}});
    y += 16;
    t.controls.push_back({kLiveId, ControlKind::PushButton, QStringLiteral("F3"), {10, y, 15, 14}, {}});
    t.controls.push_back({kLiveId + 1, ControlKind::PushButton, QStringLiteral("Thrown"), {40, y, 50, 14}, {}});
    t.controls.push_back({kLiveId + 2, ControlKind::PushButton, QStringLiteral("On"), {105, y, 25, 14}, {}});
    t.controls.push_back({kLiveId + 3, ControlKind::PushButton, QString(), {145, y - 5, 25, 25}, {}});
    for (auto& c : t.controls)
        if (c.id >= kLiveId)
            c.flags.tabStop = true;
    t.rect = {0, 0, kLeft + 5 * kColumnStep, y + 30};
    return t;
}

// The rows' tops, made before the dialog whose template fills them.
struct RowTops {
    std::vector<int> rowTops;
};

// Every control in every state as DrawItem paints it, and a few live ones.
class ControlsPanel : private RowTops, public Dialog {
public:
    ControlsPanel() : Dialog(PanelTemplate(rowTops)) {}

    bool OnInitDialog() override
    {
        Dialog::OnInitDialog();
        int id = 2000;
        for (const Row& row : kRows) {
            for (const Column& column : kColumns) {
                std::unique_ptr<OwnerDrawButton> control = MakeShapedButton(row.kind);
                QWidget* button = GetDlgItem(id++);
                control->Attach(button);
                if (auto* arrow = dynamic_cast<ArrowButton*>(control.get()))
                    arrow->SetArrowDirection(ArrowDirection(row.kind));
                ShowPicture(*control, button, column.state);
                cells.push_back(std::move(control));
            }
        }
        auto round = std::make_unique<RoundButton>();
        round->filled = true;
        round->Attach(GetDlgItem(kLiveId));
        RoundButton* lamp = round.get();
        MapCommand(kLiveId, Notify::Clicked, [lamp] {
            lamp->lit = !lamp->lit;
            lamp->Invalidate();
        });
        live.push_back(std::move(round));
        auto pill = std::make_unique<PillButton>();
        pill->Attach(GetDlgItem(kLiveId + 1));
        live.push_back(std::move(pill));
        auto on = std::make_unique<PillButton>();
        on->Attach(GetDlgItem(kLiveId + 2));
        live.push_back(std::move(on));
        auto arrow = std::make_unique<ArrowButton>();
        arrow->Attach(GetDlgItem(kLiveId + 3));
        arrow->SetArrowDirection(ArrowButton::kUp);
        ArrowButton* direction = arrow.get();
        MapCommand(kLiveId + 3, Notify::Clicked, [direction] {
            direction->SetArrowDirection(direction->Direction() == ArrowButton::kUp ? ArrowButton::kDown
                                                                                    : ArrowButton::kUp);
        });
        live.push_back(std::move(arrow));
        return true;
    }

private:
    // Puts the frame of `control` in `state` where its button is, shaped as
    // the button, and hides the button.
    static void ShowPicture(OwnerDrawButton& control, QWidget* button, ItemState state)
    {
        auto* picture = new QLabel(button->parentWidget());
        picture->setGeometry(button->geometry());
        picture->setPixmap(QPixmap::fromImage(control.RenderFrame(state)));
        if (control.GetWindowRgn())
            picture->setMask(control.GetWindowRgn()->Pixels());
        picture->show();
        button->hide();
    }

    std::vector<std::unique_ptr<OwnerDrawButton>> cells;
    std::vector<std::unique_ptr<OwnerDrawButton>> live;
};

int Usage()
{
    std::fprintf(stderr, "usage: railvox-controls-demo panel|about|port-settings [--quit-after MS]\n");
    return 2;
}

} // namespace
} // namespace railvox

int main(int argc, char** argv)
{
    using namespace railvox;
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4)
        return Usage();
    const std::string mode = argv[1];
    if (argc == 4) {
        char* end = nullptr;
        const long ms = std::strtol(argv[3], &end, 10);
        if (std::strcmp(argv[2], "--quit-after") != 0 || end == argv[3] || *end != '\0' || ms < 0 || ms > 3600000)
            return Usage();
        QTimer::singleShot(static_cast<int>(ms), &app, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<Dialog*>(w))
                    dialog->EndDialog(IDCANCEL);
        });
    }

    QTemporaryDir folder;
    try {
        if (mode == "panel") {
            ControlsPanel panel;
            panel.DoModal();
        } else if (mode == "about") {
            AboutDlg about;
            about.DoModal();
        } else if (mode == "port-settings") {
            if (!folder.isValid()) {
                std::fprintf(stderr, "railvox-controls-demo: no temporary folder\n");
                return 1;
            }
            SettingsStore store(folder.filePath(QStringLiteral("settings.ini")).toStdString());
            PortSettingsDlg dialog(store);
            dialog.DoModal();
        } else {
            return Usage();
        }
    } catch (const ResourceError& error) {
        std::fprintf(stderr, "railvox-controls-demo: %s\n", error.what());
        return 1;
    }
    return 0;
}
