#pragma once
// The window menu of a dialog that has a system menu. Linux window managers
// do not let a program extend their title-bar menu, so the dialog carries its
// own: the same commands in the same order with the same ids and texts, opened
// from a "Window" menu bar at the top of the dialog and by a right click on
// the dialog's background. The commands keep their ids and order (Minimize
// and Maximize/Restore where the window has those boxes, Close, then the
// appended ones), except that the menu shows Close last, after a separator,
// so that a stray click below the pointer does not end the program. Choosing
// one sends WM_SYSCOMMAND with its id.
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QPoint;
class QWidget;

namespace railvox {

class SystemMenu {
public:
    struct Item {
        unsigned id = 0; // 0 for a separator
        QString text;
        bool separator = false;
        bool checkable = false; // shown with a check mark when `checked`
        bool checked = false;
    };
    using Choose = std::function<void(unsigned id)>;

    SystemMenu(bool minimizeBox, bool maximizeBox, Choose choose);
    ~SystemMenu();
    SystemMenu(const SystemMenu&) = delete;
    SystemMenu& operator=(const SystemMenu&) = delete;

    void AppendSeparator();
    void AppendMenu(unsigned id, const QString& text);
    // Gives the command `id` a check mark, or takes it away; false when no
    // command has that id.
    bool CheckMenuItem(unsigned id, bool checked);
    const std::vector<Item>& Items() const { return items_; }

    // The menu as Qt shows it, rebuilt from the items.
    QMenu* Menu();
    void PopupAt(const QPoint& globalPosition);

private:
    void Rebuild();

    std::vector<Item> items_; // in the order the commands were added
    std::vector<QAction*> actions_; // the action of each item; null for a separator
    Choose choose_;
    QMenu* menu_ = nullptr; // owned
};

} // namespace railvox
