#pragma once
// What the packet builders write the bytes of each packet to: the debug
// window in the program, a recording fake in tests, nothing in the tools.

namespace railvox {

class DebugRows {
public:
    virtual ~DebugRows() = default;
    // Row 0: the value as a signed decimal number (the label is unused).
    // Rows 1 to 6: the label and the value's low 8 bits. Other rows: nothing.
    virtual void ShowRow(int row, int value, const char* label) = 0;
    // Blanks rows `firstRow` to 6; a first row outside 1..6 changes nothing.
    virtual void ClearRows(int firstRow) = 0;
};

// Discards everything; for the command-line tools.
class NullDebugRows final : public DebugRows {
public:
    void ShowRow(int, int, const char*) override {}
    void ClearRows(int) override {}
};

} // namespace railvox
