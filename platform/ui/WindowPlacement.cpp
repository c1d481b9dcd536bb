#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace railvox {

QRect ToQRect(const NormalRect& r)
{
    return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

NormalRect FromQRect(const QRect& r)
{
    return NormalRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

bool GetWindowPlacement(const QWidget* window, WindowPlacement& placement)
{
    if (window == nullptr)
        return false;
    const Qt::WindowStates state = window->windowState();
    placement = WindowPlacement{};
    if (state & Qt::WindowMinimized) {
        placement.showCmd = static_cast<int>(ShowCommand::ShowMinimized);
        if (state & Qt::WindowMaximized)
            placement.flags = WPF_RESTORETOMAXIMIZED;
    } else if (state & Qt::WindowMaximized) {
        placement.showCmd = static_cast<int>(ShowCommand::ShowMaximized);
    }
    const bool normal = !(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect rect = normal || window->normalGeometry().isEmpty() ? window->geometry() : window->normalGeometry();
    placement.normalPosition = FromQRect(rect);
    return true;
}

bool SetWindowPlacement(QWidget* window, const WindowPlacement& placement)
{
    if (window == nullptr)
        return false;
    const QRect rect = ToQRect(placement.normalPosition);
    // Leave the maximised or minimised state first so the rectangle becomes
    // the normal one, not the maximised one.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        window->setWindowState(Qt::WindowNoState);
    window->setGeometry(rect.x(), rect.y(), std::max(1, rect.width()), std::max(1, rect.height()));
    const ShowCommand command = RestorableShowCommand(placement.showCmd);
    if ((command == ShowCommand::ShowMinimized || command == ShowCommand::Minimize ||
         command == ShowCommand::ShowMinNoActive) &&
        (placement.flags & WPF_RESTORETOMAXIMIZED)) {
        window->setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
        window->show();
        return true;
    }
    ShowWindow(window, command);
    return true;
}

ShowCommand RestorableShowCommand(int command)
{
    if (command <= static_cast<int>(ShowCommand::Hide) || command > static_cast<int>(ShowCommand::Restore))
        return ShowCommand::ShowNormal;
    return static_cast<ShowCommand>(command);
}

void ShowWindow(QWidget* window, int command)
{
    ShowWindow(window, static_cast<ShowCommand>(command));
}

void ShowWindow(QWidget* window, ShowCommand command)
{
    if (window == nullptr)
        return;
    switch (command) {
    case ShowCommand::Hide: window->hide(); break;
    case ShowCommand::ShowMinimized:
    case ShowCommand::Minimize:
    case ShowCommand::ShowMinNoActive: window->showMinimized(); break;
    case ShowCommand::ShowMaximized: window->showMaximized(); break;
    case ShowCommand::ShowNormal:
    case ShowCommand::Restore: window->showNormal(); break;
    case ShowCommand::Show:
    case ShowCommand::ShowNoActivate:
    case ShowCommand::ShowNA:
    default:
        // Shown in its current size, position and state.
        window->show();
        break;
    }
    if (command == ShowCommand::Show || command == ShowCommand::ShowNormal || command == ShowCommand::Restore)
        window->activateWindow();
}

bool IsZoomed(const QWidget* window)
{
    return window != nullptr && (window->windowState() & Qt::WindowMaximized) &&
           !(window->windowState() & Qt::WindowMinimized);
}

bool IsIconic(const QWidget* window)
{
    return window != nullptr && (window->windowState() & Qt::WindowMinimized);
}

QSize MaxTrackSize()
{
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all = all.united(screen->geometry());
    return all.size();
}

} // namespace railvox
