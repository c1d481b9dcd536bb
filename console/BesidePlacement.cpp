#include "console/BesidePlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace railvox {

namespace {

constexpr int kGap = 8;

} // namespace

QPoint BesidePosition(QSize window, QRect owner, QRect screen, QRect taken)
{
    int x = owner.left() + owner.width() + kGap;
    if (x + window.width() > screen.left() + screen.width()) {
        const int left = owner.left() - kGap - window.width();
        x = left >= screen.left() ? left : screen.left() + screen.width() - window.width();
    }
    x = std::max(screen.left(), x);
    int y = owner.top();
    if (!taken.isEmpty() && QRect(QPoint(x, y), window).intersects(taken))
        y = taken.top() + taken.height() + kGap;
    y = std::max(screen.top(), std::min(y, screen.top() + screen.height() - window.height()));
    return {x, y};
}

void PlaceBeside(QWidget& window, const QWidget& owner, const QWidget* other)
{
    const QScreen* screen = owner.screen() != nullptr ? owner.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect taken = other != nullptr && other->isVisible() ? other->frameGeometry() : QRect();
    window.move(BesidePosition(window.frameGeometry().size(), owner.frameGeometry(), screen->availableGeometry(), taken));
}

} // namespace railvox
