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
    // The actions stand in the items' order. They are changed in place, not
    // rebuilt: this may run from the chosen action's own signal.
    const QList<QAction*> actions = menu_->actions();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.separator || item.id != id)
            continue;
        item.checkable = true;
        item.checked = checked;
        if (i < static_cast<std::size_t>(actions.size())) {
            actions[static_cast<qsizetype>(i)]->setCheckable(true);
            actions[static_cast<qsizetype>(i)]->setChecked(checked);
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
    for (const Item& item : items_) {
        if (item.separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(item.text);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        if (item.id == SC_CLOSE)
            action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
        action->setShortcutContext(Qt::WidgetShortcut);  // shown only; the window manager handles Alt+F4
        const unsigned id = item.id;
        QObject::connect(action, &QAction::triggered, menu_, [this, id] { choose_(id); });
    }
}

} // namespace railvox
