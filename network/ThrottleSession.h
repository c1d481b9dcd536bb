#pragma once
// One client's conversation, whatever the protocol: bytes in, answers out.
// The server owns one per connection and does the socket work; a session
// knows nothing of sockets, so protocol logic is tested without them.
//
// A session listens to the layout for as long as it lives and queues what it
// hears for its client; the server's notifier flushes it.
#include "network/LayoutControl.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace railvox {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

class ThrottleSession : public LayoutListener {
public:
    explicit ThrottleSession(LayoutControl& layout);
    ~ThrottleSession() override;
    ThrottleSession(const ThrottleSession&) = delete;
    ThrottleSession& operator=(const ThrottleSession&) = delete;

    // What the client is told on connecting.
    virtual void Start() = 0;
    // Bytes as they arrive, in any pieces.
    virtual void Feed(std::string_view bytes) = 0;
    // Called now and then by the server; false: drop the connection.
    virtual bool Tick(std::chrono::steady_clock::time_point) { return true; }

    std::string TakeOutput();
    bool HasOutput() const { return !output_.empty(); }
    // The client said goodbye: send what is left, then close.
    bool WantsClose() const { return wantsClose_; }
    // Commands (and refused lines) seen so far, for the server's rate limit.
    long Commands() const { return commands_; }
    // The client has said who it is (or, where the protocol has no such
    // thing, sent a complete command): it is a throttle, not a held socket.
    bool Identified() const { return identified_; }
    // Called whenever output was added; the server flushes from it.
    void SetOutputNotifier(std::function<void()> notifier) { notifier_ = std::move(notifier); }
    // The connection is being dropped: nothing more is carried out or sent,
    // not even the rest of the bytes being fed.
    void Silence() { silenced_ = true; }
    bool Silenced() const { return silenced_; }

protected:
    void Send(std::string_view line); // adds the line and a line feed
    void CountCommand() { ++commands_; }
    void RequestClose() { wantsClose_ = true; }
    void MarkIdentified() { identified_ = true; }
    LayoutControl& layout_;

private:
    std::string output_;
    std::function<void()> notifier_;
    long commands_ = 0;
    bool wantsClose_ = false;
    bool silenced_ = false;
    bool identified_ = false;
};

} // namespace railvox
