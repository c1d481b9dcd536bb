#include "console/TerminationSignals.h"

#include <QSocketNotifier>

namespace railvox {

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (!signals_.IsActive())
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signals_.Descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        for (const int signal : signals_.Take())
            if (onSignal_)
                onSignal_(signal);
    });
}

TerminationSignals::~TerminationSignals() = default;

} // namespace railvox
