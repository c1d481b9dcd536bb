#pragma once
// Whatever the process writes to its standard error (descriptor 2, from any
// thread) while one of these lives goes to a file of its own instead. So
// does a sanitizer's report: its log_path option sends that elsewhere.
#include <cstdio>
#include <string>
#include <unistd.h>

namespace railvox::testing {

class CapturedStderr {
public:
    CapturedStderr() : file_(std::tmpfile())
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        if (file_ && saved_ >= 0)
            ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        if (file_)
            std::fclose(file_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    bool Ok() const { return file_ && saved_ >= 0; }
    // Everything written so far.
    std::string Text() const
    {
        std::fflush(stderr);
        std::string text;
        char buffer[512];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, at);
            if (n <= 0)
                return text;
            text.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

} // namespace railvox::testing
