#pragma once
// One CV write on the main as the operator asks for it: the fields of the
// Program on Main dialog as typed, checked one by one into a write (address,
// CV, and a byte or one bit) or into the first field that is wrong with a
// message that names it. Also the texts the dialog shows about a write: the
// question asked before a CV that changes how the decoder is addressed, and
// what was sent.
//
// No toolkit here: the dialog reads its controls into CvWriteFields.
#include <string>
#include <variant>

namespace railvox {

// The fields as typed (white space around a number is ignored).
struct CvWriteFields {
    std::string address;
    std::string cv;
    std::string value; // read for a byte write only
    std::string bit; // read for a bit write only
    bool bitWrite = false;
    int bitValue = 0; // 0 or 1, from the two radio buttons
};

struct CvWriteRequest {
    int address = 0; // 1..kLastAddress
    int cv = 0; // kFirstCv..kLastCv
    bool bitWrite = false;
    int value = 0; // the byte 0..255, or the bit's value 0/1
    int bit = 0; // 0..7, for a bit write
};

enum class CvField { Address,
                     Cv,
                     Value,
                     Bit };

struct CvFieldError {
    CvField field;
    std::string message; // begins with the field's name, e.g. "CV number: ..."
};

// The write the fields ask for, or what is wrong with the first bad field
// (address, CV number, then value or bit number). Address 0 is refused: it
// is the broadcast address, and every decoder on the track would take it.
std::variant<CvWriteRequest, CvFieldError> ReadCvWrite(const CvWriteFields& fields);

// CVs 1 (short address), 17 and 18 (long address) and 29 (configuration,
// which chooses between them): a wrong value leaves the decoder answering to
// another address, or to none that the operator knows.
bool ChangesAddressing(int cv);

// The question asked before writing such a CV.
std::string AddressingQuestion(const CvWriteRequest& write);

// "CV 29 = 6" or "CV 29 bit 5 = 1".
std::string DescribeCvWrite(const CvWriteRequest& write);

// "Sent: CV 29 = 6 to address 3 (4 times, not verified)".
std::string SentText(const CvWriteRequest& write);
// What the dialog says of a write queued while the interface is off: it
// goes out at the next switch-on.
std::string QueuedText(const CvWriteRequest& write);

} // namespace railvox
