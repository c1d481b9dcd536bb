#include "platform/ui/TimerSource.h"

#include <QTimer>

namespace railvox {

QtTimerSource::QtTimerSource() = default;
QtTimerSource::~QtTimerSource() = default;

namespace {
// A timer may be stopped from its own tick: stop it now, delete it later.
// Its parent deletes it at the latest, if no event loop runs again.
void Retire(QTimer* timer)
{
    timer->stop();
    timer->deleteLater();
}
} // namespace

void QtTimerSource::Start(int id, std::chrono::milliseconds period, std::function<void()> tick)
{
    QTimer*& timer = timers_[id];
    if (timer != nullptr)
        Retire(timer);
    timer = new QTimer(&owner_);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    timer->start(period);
}

bool QtTimerSource::Stop(int id)
{
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return false;
    Retire(found->second);
    timers_.erase(found);
    return true;
}

} // namespace railvox
