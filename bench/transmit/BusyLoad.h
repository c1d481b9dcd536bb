#pragma once
// Busy processes that load the machine for a measurement: N per core, each
// a session of its own (as a program the user started would be), ended with
// the load (and by the kernel, should the measuring program die first).
#include <sys/types.h>
#include <vector>

namespace railvox::bench {

class BusyLoad {
public:
    // Forks `perCore` spinning processes per CPU this process may run on.
    explicit BusyLoad(int perCore);
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    int Count() const { return static_cast<int>(children_.size()); }

private:
    std::vector<pid_t> children_;
};

} // namespace railvox::bench
