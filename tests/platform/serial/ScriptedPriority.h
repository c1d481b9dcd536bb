#pragma once
// A stand-in for the priority call of a device's thread: grants or refuses
// ("refused for the test") as told and keeps what it was asked for.
#include "platform/system/ThreadPriority.h"

#include <mutex>
#include <string>
#include <vector>

namespace railvox::testing {

class ScriptedPriority {
public:
    explicit ScriptedPriority(bool grant) : grant_(grant) {}

    // The setter for the device; this must outlive the device's thread.
    PrioritySetter Setter()
    {
        return [this](ThreadPriority priority, std::string& reason) {
            std::lock_guard guard(lock_);
            asked_.push_back(priority);
            reason = grant_ ? "" : "refused for the test";
            return grant_;
        };
    }
    std::vector<ThreadPriority> Asked()
    {
        std::lock_guard guard(lock_);
        return asked_;
    }

private:
    const bool grant_;
    std::mutex lock_;
    std::vector<ThreadPriority> asked_;
};

} // namespace railvox::testing
