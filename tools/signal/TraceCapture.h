#pragma once
// Somewhere for a command's TraceLog to write that the command can print
// afterwards: a private temporary file, removed again. Without capture the
// log writes to /dev/null, so no trace file is left in the current folder.
#include <string>
#include <vector>

namespace railvox::signal {

class TraceCapture {
public:
    explicit TraceCapture(bool capture);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& FileName() const { return fileName_; }
    // The lines written so far, without their line feeds.
    std::vector<std::string> Lines() const;

private:
    std::string fileName_;
    bool temporary_ = false;
};

} // namespace railvox::signal
