#include "platform/serial/EventWaitState.h"

#include "platform/serial/SerialConstants.h"

namespace railvox {

void EventWaitState::SetMask(std::uint32_t mask)
{
    std::lock_guard guard(lock_);
    if (pending_)
        Complete(0, 0);
    mask_ = mask;
    history_ &= mask;
}

std::uint32_t EventWaitState::Mask() const
{
    std::lock_guard guard(lock_);
    return mask_;
}

int EventWaitState::Start(std::uint32_t& events, Signal& done)
{
    std::lock_guard guard(lock_);
    if (pending_)
        return kErrorInvalidParameter;
    // A wait that completed while its owner was busy, and whose events were
    // never taken, hands them on: a drained queue must not go unnoticed.
    if (uncollected_) {
        history_ |= result_ & mask_;
        uncollected_ = false;
    }
    completed_ = false;
    if (history_ != 0 && failure_ == 0) {
        events = history_;
        result_ = history_;
        resultCode_ = 0;
        history_ = 0;
        completed_ = true;
        done.Set(); // left set, not reset and set again
        return 0;
    }
    done.Reset();
    if (failure_ != 0)
        return failure_;
    pending_ = true;
    done_ = &done;
    return kErrorIoPending;
}

int EventWaitState::Result(std::uint32_t& events)
{
    std::lock_guard guard(lock_);
    if (pending_ || !completed_)
        return kErrorIoIncomplete;
    events = result_;
    uncollected_ = false;
    return resultCode_;
}

void EventWaitState::Report(std::uint32_t events)
{
    std::lock_guard guard(lock_);
    history_ |= events & mask_;
    if (pending_ && history_ != 0) {
        const std::uint32_t occurred = history_;
        history_ = 0;
        Complete(occurred, 0);
    }
}

void EventWaitState::Fail(int code)
{
    std::lock_guard guard(lock_);
    failure_ = code;
    if (pending_)
        Complete(0, code);
}

bool EventWaitState::Pending() const
{
    std::lock_guard guard(lock_);
    return pending_;
}

void EventWaitState::Detach()
{
    std::lock_guard guard(lock_);
    pending_ = false;
    done_ = nullptr;
}

void EventWaitState::Complete(std::uint32_t events, int code)
{
    pending_ = false;
    completed_ = true;
    uncollected_ = true;
    result_ = events;
    resultCode_ = code;
    if (done_)
        done_->Set();
    done_ = nullptr;
}

} // namespace railvox
