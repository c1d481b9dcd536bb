#pragma once
// Fakes and helpers for tests of the decoder record and the decoder table:
// a debug window that records its rows, a notice that records its texts, a
// trace log in the test's own folder, and hex text for byte strings.
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "encoder/FrameTable.h"
#include "encoder/SerialImage.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace railvox::testing {

// Keeps the current text of rows 0..6 like the real window ("" = blank,
// row 0 a decimal number, rows 1..6 "label bbbbbbbb"), and every call.
class RecordingDebugRows final : public DebugRows {
public:
    void ShowRow(int row, int value, const char* label) override
    {
        ++calls;
        if (row == 0) {
            rows[0] = std::to_string(value);
        } else if (row >= 1 && row <= 6) {
            std::string bits;
            for (int bit = 7; bit >= 0; --bit)
                bits += ((value >> bit) & 1) ? '1' : '0';
            rows[static_cast<std::size_t>(row)] = std::string(label) + " " + bits;
        }
    }
    void ClearRows(int firstRow) override
    {
        ++calls;
        lastClear = firstRow;
        for (int row = firstRow; row >= 1 && row <= 6; ++row)
            rows[static_cast<std::size_t>(row)].clear();
    }
    void Reset()
    {
        rows.assign(7, "");
        calls = 0;
        lastClear = -1;
    }

    std::vector<std::string> rows = std::vector<std::string>(7);
    int calls = 0;
    int lastClear = -1;
};

class RecordingNotice final : public UserNotice {
public:
    void MessageBox(const std::string& text, const std::string&) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// The packet bytes an image carries, read back through the frame table:
// a preamble of at least ten 1 bits, then bytes each led by a 0, up to the
// end bit. Empty when the image is not such a packet.
inline std::vector<std::uint8_t> BytesOfImage(const SerialImage& image)
{
    std::vector<int> bits;
    for (std::uint8_t byte : image) {
        const auto entry = FrameForByte(byte);
        if (!entry)
            return {};
        for (int i = entry->count - 1; i >= 0; --i)
            bits.push_back((entry->bits >> i) & 1);
    }
    std::size_t p = 0;
    while (p < bits.size() && bits[p] == 1)
        ++p;
    if (p < 10)
        return {};
    std::vector<std::uint8_t> bytes;
    while (p + 9 < bits.size() && bits[p] == 0) {
        int value = 0;
        for (std::size_t i = 1; i <= 8; ++i)
            value = value << 1 | bits[p + i];
        bytes.push_back(static_cast<std::uint8_t>(value));
        p += 9;
        if (bits[p] == 1)
            return bytes;
    }
    return {};
}

// What the decoder tests share: the recording fakes and a trace log (off)
// in the test's working folder.
struct DecoderFakes {
    RecordingDebugRows window;
    RecordingNotice notice;
    TraceLog log{"decoder-test-trace.txt", "test"};
};

// "03 60 63"
inline std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!text.empty())
            text += ' ';
        text += buf;
    }
    return text;
}

inline std::string Hex(const SerialImage& image)
{
    return Hex(std::span<const std::uint8_t>(image.data(), image.size()));
}

} // namespace railvox::testing
