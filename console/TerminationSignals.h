#pragma once
// SIGINT and SIGTERM turned into a call on the GUI thread: a socket notifier
// on the stop signals' pipe (StopSignals.h) runs `onSignal` from the event
// loop. One instance at a time per process; the previous handlers come back
// when it is destroyed.
#include "platform/system/StopSignals.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace railvox {

class TerminationSignals final : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool IsActive() const { return signals_.IsActive(); }

private:
    std::function<void(int)> onSignal_;
    StopSignals signals_;
    std::unique_ptr<QSocketNotifier> notifier_; // declared after: it goes before the pipe it watches
};

} // namespace railvox
