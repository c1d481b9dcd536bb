#pragma once
// Reports bytes that are not frame-table bytes a run at a time: bytes at
// consecutive offsets, with nothing decoded in between, make one line, so
// that a stream of garbage gives one line and not one per byte.
//   not a frame-table byte: 00 at offset 15
//   not frame-table bytes: 100000000 at offsets 0 to 99999999
#include "encoder/LineDecoder.h"

#include <iosfwd>

namespace railvox::signal {

class UnknownByteRuns {
public:
    // Adds a byte to the run; one that does not continue it ends the run
    // (which is written) and begins the next.
    void Add(const UnknownByte& byte, std::ostream& out);
    // Writes the run under way, if any: before any other line, and at the end.
    void Flush(std::ostream& out);

private:
    UnknownByte first_;
    long long count_ = 0;
};

} // namespace railvox::signal
