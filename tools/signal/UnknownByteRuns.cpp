#include "tools/signal/UnknownByteRuns.h"

#include "tools/signal/HexText.h"

#include <ostream>

namespace railvox::signal {

void UnknownByteRuns::Add(const UnknownByte& byte, std::ostream& out)
{
    if (count_ > 0 && byte.offset == first_.offset + count_) {
        ++count_;
        return;
    }
    Flush(out);
    first_ = byte;
    count_ = 1;
}

void UnknownByteRuns::Flush(std::ostream& out)
{
    if (count_ == 1)
        out << "not a frame-table byte: " << HexBytes(&first_.byte, 1) << " at offset " << first_.offset << '\n';
    else if (count_ > 1)
        out << "not frame-table bytes: " << count_ << " at offsets " << first_.offset << " to "
            << first_.offset + count_ - 1 << '\n';
    count_ = 0;
}

} // namespace railvox::signal
