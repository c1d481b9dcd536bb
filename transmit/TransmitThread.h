#pragma once
// The transmit thread: runs one loop iteration after the other, without a
// sleep of its own while there is something to send. A pause takes effect
// between two iterations and is acknowledged, so `Pause` returns only once
// the loop has stopped; `Resume` undoes any number of pauses.
//
// When an iteration finds nothing to send, the thread waits a moment before
// the next one instead of spinning (the line is idle anyway). When the port
// fails, the thread pauses itself and remembers why it stopped.
//
// It does not choose packets; the iteration it is given does.
#include "transmit/TransmitLoop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace railvox {

enum class TransmitThreadState {
    Running,
    Paused, // by Pause, or by itself after the port failed
    Ended, // an iteration threw; see error()
};

class TransmitThread {
public:
    using Iteration = std::function<IterationResult()>;
    // Runs on the new thread before the first iteration (name, priority).
    using StartHook = std::function<void()>;
    // Called on the transmit thread once it has stopped by itself: paused
    // after the port failed (empty text), or ended on the error given.
    using StopHook = std::function<void(const std::string& error)>;

    static constexpr std::chrono::milliseconds kIdleWait{1};

    // Starts the thread, running.
    TransmitThread(Iteration iteration, StartHook onStart, StopHook onStop);
    // Ends the thread after its current iteration and waits for it.
    ~TransmitThread();
    TransmitThread(const TransmitThread&) = delete;
    TransmitThread& operator=(const TransmitThread&) = delete;

    void Pause();
    void Resume();

    TransmitThreadState state() const;
    // True while paused because the port failed (until the next Resume).
    bool stoppedByPortFailure() const;
    std::string error() const;

private:
    enum class Request { Run,
                         Pause,
                         End };

    void Body();
    void RunIterations();
    void NotifyStopped(const std::string& error) noexcept;
    // Holds the thread while a pause is requested; false when it must end.
    bool WaitWhilePaused(std::unique_lock<std::mutex>& lock);

    Iteration iteration_;
    StartHook onStart_;
    StopHook onStop_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Request request_ = Request::Run;
    TransmitThreadState state_ = TransmitThreadState::Running;
    bool portFailed_ = false;
    std::string error_;

    std::thread thread_; // last: starts once everything above exists
};

} // namespace railvox
