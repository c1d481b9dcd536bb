#include "transmit/TransmitThread.h"

#include <exception>
#include <utility>

namespace railvox {

TransmitThread::TransmitThread(Iteration iteration, StartHook onStart, StopHook onStop)
    : iteration_(std::move(iteration)), onStart_(std::move(onStart)), onStop_(std::move(onStop)),
      thread_([this] { Body(); })
{
}

TransmitThread::~TransmitThread()
{
    {
        std::lock_guard lock(mutex_);
        request_ = Request::End;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TransmitThread::Pause()
{
    std::unique_lock lock(mutex_);
    if (state_ == TransmitThreadState::Ended)
        return;
    request_ = Request::Pause;
    changed_.notify_all();
    changed_.wait(lock, [this] { return state_ != TransmitThreadState::Running; });
}

void TransmitThread::Resume()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ == TransmitThreadState::Ended || request_ == Request::End)
            return;
        request_ = Request::Run;
        portFailed_ = false;
    }
    changed_.notify_all();
}

TransmitThreadState TransmitThread::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

bool TransmitThread::stoppedByPortFailure() const
{
    std::lock_guard lock(mutex_);
    return portFailed_;
}

std::string TransmitThread::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

bool TransmitThread::WaitWhilePaused(std::unique_lock<std::mutex>& lock)
{
    while (request_ != Request::Run) {
        if (request_ == Request::End)
            return false;
        if (state_ != TransmitThreadState::Paused) {
            state_ = TransmitThreadState::Paused;
            changed_.notify_all();
        }
        changed_.wait(lock);
    }
    state_ = TransmitThreadState::Running;
    return true;
}

void TransmitThread::Body()
{
    std::string failure;
    try {
        if (onStart_)
            onStart_();
        RunIterations();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    {
        std::lock_guard lock(mutex_);
        error_ = failure;
        state_ = TransmitThreadState::Ended;
    }
    changed_.notify_all();
    if (!failure.empty())
        NotifyStopped(failure);
}

void TransmitThread::RunIterations()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (!WaitWhilePaused(lock))
                return;
        }
        switch (iteration_()) {
        case IterationResult::Sent:
            break;
        case IterationResult::Dropped: // nothing went out: no cause to hurry
        case IterationResult::NoPacket: {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, kIdleWait, [this] { return request_ != Request::Run; });
            break;
        }
        case IterationResult::PortFailed: {
            bool stopped = false;
            {
                std::lock_guard lock(mutex_);
                if (request_ == Request::Run) {
                    request_ = Request::Pause;
                    portFailed_ = true;
                    stopped = true;
                }
            }
            if (stopped)
                NotifyStopped({});
            break;
        }
        }
    }
}

void TransmitThread::NotifyStopped(const std::string& error) noexcept
{
    if (!onStop_)
        return;
    try {
        onStop_(error);
    } catch (...) {
        // Telling others must not take the thread down with it.
    }
}

} // namespace railvox
