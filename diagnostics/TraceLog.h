#pragma once
// Timestamped trace lines, "HH:MM:SS,hh - text\n", written to one file while
// tracing is switched on. Safe to call from several threads; lines never mix.
// File errors are swallowed: tracing never disturbs the caller.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace railvox {

struct LocalTime {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class TraceLog {
public:
    using Clock = std::function<LocalTime()>;

    // Opens (creates or empties) `fileName`; tracing starts switched off.
    // `clock` defaults to the local wall clock.
    TraceLog(const std::string& fileName, std::string versionText, Clock clock = {});
    virtual ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    void Enable(bool on);
    void Write(std::string_view text);
    bool IsEnabled() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace railvox
