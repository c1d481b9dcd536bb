#pragma once
// SIGINT and SIGTERM turned into a call on the GUI thread: the handler only
// writes one byte to a pipe, and a socket notifier on the pipe's other end
// runs `onSignal` from the event loop. One instance at a time per process
// (a signal handler can reach only one pipe); the previous handlers come
// back when it is destroyed.
#include <QObject>

#include <csignal>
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
    bool IsActive() const { return active_; }

private:
    void Drain();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool active_ = false;
};

} // namespace railvox
