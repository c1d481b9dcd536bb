#pragma once
// Who drives the virtual track: one program at a time, as with a real port.
// The holder keeps an exclusive flock on "<socket path>.lock", beside the
// track socket; the lock goes with the holder's descriptor, so a program
// that dies gives the track back at once.
#include "platform/system/UniqueFd.h"

#include <string>

namespace railvox {

class VirtualTrackLock {
public:
    // Takes the lock for the track whose socket is `socketPath`. `error` is
    // EBUSY while another holder has it. When the lock file cannot be made at
    // all (its folder cannot be created) nobody can hold it: the lock is then
    // empty and `error` 0.
    static VirtualTrackLock Take(const std::string& socketPath, int& error);

    static std::string LockPath(const std::string& socketPath) { return socketPath + ".lock"; }
    bool Held() const { return fd_.Valid(); }

private:
    UniqueFd fd_;
};

} // namespace railvox
