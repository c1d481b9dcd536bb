#include "diagnostics/TraceLog.h"

#include "platform/system/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace railvox {

namespace {

LocalTime WallClock()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    return LocalTime{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(sinceEpoch % 1000)};
}

// Writes all of `size` bytes; stops quietly on the first real error.
void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

struct TraceLog::State {
    UniqueFd fd;
    std::atomic<bool> enabled{false};
    std::string versionText;
    Clock clock;
    std::mutex writeLock; // one whole line per write, never interleaved
};

TraceLog::TraceLog(const std::string& fileName, std::string versionText, Clock clock)
    : state_(std::make_unique<State>())
{
    state_->fd = UniqueFd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    state_->versionText = std::move(versionText);
    state_->clock = clock ? std::move(clock) : Clock(WallClock);
}

TraceLog::~TraceLog() = default;

void TraceLog::Enable(bool on)
{
    state_->enabled.store(on, std::memory_order_relaxed);
    Write(state_->versionText);
}

bool TraceLog::IsEnabled() const
{
    return state_->enabled.load(std::memory_order_relaxed);
}

void TraceLog::Write(std::string_view text)
{
    if (!state_->enabled.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        std::lock_guard<std::mutex> hold(state_->writeLock);
        if (!state_->fd.Valid()) {
            return;
        }
        const LocalTime t = state_->clock();
        char stamp[32];
        const int stampLength = std::snprintf(stamp, sizeof stamp, "%2.2d:%2.2d:%2.2d,%2.2d - ", t.hour,
                                              t.minute, t.second, t.millisecond / 10);
        std::string line;
        line.reserve(static_cast<std::size_t>(stampLength) + text.size() + 1);
        line.append(stamp, static_cast<std::size_t>(stampLength));
        line.append(text);
        line.push_back('\n');
        WriteAll(state_->fd.Get(), line.data(), line.size());
    } catch (...) {
        // Tracing never disturbs the caller: a failed clock, allocation or write is dropped.
    }
}

} // namespace railvox
