#include "console/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace railvox {

namespace {

// The pipe's write end, for the handler; -1 when no instance is active.
volatile std::sig_atomic_t gWriteEnd = -1;

extern "C" void WriteSignalNumber(int signal)
{
    const int saved = errno;
    const int fd = gWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1); // full pipe: a signal is already waiting
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (gWriteEnd >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
    gWriteEnd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = &WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = ::sigaction(SIGINT, &action, &previousInt_) == 0 && ::sigaction(SIGTERM, &action, &previousTerm_) == 0;
}

TerminationSignals::~TerminationSignals()
{
    if (pipe_[1] >= 0 && gWriteEnd == pipe_[1]) {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        gWriteEnd = -1;
    }
    notifier_.reset();
    for (int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

void TerminationSignals::Drain()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                if (onSignal_)
                    onSignal_(bytes[i]);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // empty (EAGAIN) or closed
    }
}

} // namespace railvox
