#include "platform/ui/SystemMenu.h"

#include "platform/ui/WindowMessage.h"

#include <QKeySequence>
#include <QMenu>

namespace railvox {

SystemMenu::SystemMenu(bool minimizeBox, bool maximizeBox, Choose choose)
    : choose_(std::move(choose)), menu_(new QMenu(QStringLiteral("&Window")))
{
    if (minimizeBox)
        items_.push_back({SC_MINIMIZE, QStringLiteral("Mi&nimize"), false});
    if (maximizeBox) {
        items_.push_back({SC_MAXIMIZE, QStringLiteral("Ma&ximize"), false});
        items_.push_back({SC_RESTORE, QStringLiteral("&Restore"), false});
    }
    items_.push_back({SC_CLOSE, QStringLiteral("&Close"), false});
    Rebuild();
}

SystemMenu::~SystemMenu()
{
    delete menu_;
}

void SystemMenu::AppendSeparator()
{
    items_.push_back({0, QString(), true});
    Rebuild();
}

void SystemMenu::AppendMenu(unsigned id, const QString& text)
{
    items_.push_back({id, text, false});
    Rebuild();
}

bool SystemMenu::CheckMenuItem(unsigned id, bool checked)
{
    // The actions are changed in place, not rebuilt: this may run from the
    // chosen action's own signal.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.separator || item.id != id)
            continue;
        item.checkable = true;
        item.checked = checked;
        if (QAction* action = actions_[i]) {
            action->setCheckable(true);
            action->setChecked(checked);
        }
        return true;
    }
    return false;
}

QMenu* SystemMenu::Menu()
{
    return menu_;
}

void SystemMenu::PopupAt(const QPoint& globalPosition)
{
    menu_->popup(globalPosition);
}

void SystemMenu::Rebuild()
{
    menu_->clear();
    actions_.assign(items_.size(), nullptr);
    // Close goes last, after a separator, away from where a right click
    // opens the menu; the others keep their order. A separator shows only
    // between commands.
    bool separatorDue = false;
    const auto add = [this, &separatorDue](std::size_t index) {
        const Item& item = items_[index];
        if (separatorDue && !menu_->actions().isEmpty())
            menu_->addSeparator();
        separatorDue = false;
        QAction* action = menu_->addAction(item.text);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        if (item.id == SC_CLOSE)
            action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        action->setShortcutContext(Qt::WidgetShortcut); // shown only; the window manager handles Alt+F4
        const unsigned id = item.id;
        QObject::connect(action, &QAction::triggered, menu_, [this, id] { choose_(id); });
        actions_[index] = action;
    };
    std::size_t close = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].separator)
            separatorDue = true;
        else if (items_[i].id == SC_CLOSE)
            close = i;
        else
            add(i);
    }
    if (close < items_.size()) {
        separatorDue = true;
        add(close);
    }
}

} // namespace railvox
