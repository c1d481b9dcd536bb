#pragma once
// Where a dialog's timers come from. The real source runs Qt timers on the
// GUI thread; tests give a dialog a manual source and fire ticks themselves.
#include <QObject>

#include <chrono>
#include <functional>
#include <map>

class QTimer;

namespace railvox {

class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Starts (or restarts with the new period) timer `id`; `tick` runs on
    // every expiry until Stop.
    virtual void Start(int id, std::chrono::milliseconds period, std::function<void()> tick) = 0;
    // Answers false when no timer with that id runs.
    virtual bool Stop(int id) = 0;
};

class QtTimerSource final : public TimerSource {
public:
    QtTimerSource();
    ~QtTimerSource() override;
    void Start(int id, std::chrono::milliseconds period, std::function<void()> tick) override;
    bool Stop(int id) override;

private:
    QObject owner_; // parent of the timers
    std::map<int, QTimer*> timers_;
};

} // namespace railvox
