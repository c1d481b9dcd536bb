#include "console/CvWriteRequest.h"

#include "decoders/DecoderLimits.h"
#include "platform/system/ParseNumber.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace railvox {

namespace {

constexpr int kFirstCvAddress = 1; // 0 is the broadcast address

struct FieldRule {
    CvField field;
    const char* name;
    int lowest;
    int highest;
};

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Decimal digits, with an optional minus sign: a number, whatever its size.
bool LooksLikeNumber(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text as typed, cut short when it would swamp the message.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 16;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown)
        shown += "...";
    return "\"" + shown + "\"";
}

std::string Range(const FieldRule& rule)
{
    return std::to_string(rule.lowest) + " to " + std::to_string(rule.highest);
}

// The field's number, or the error that names the field.
std::variant<int, CvFieldError> ReadField(const FieldRule& rule, std::string_view typed)
{
    const std::string_view text = Trimmed(typed);
    const std::string name = rule.name;
    if (text.empty())
        return CvFieldError{rule.field, name + ": empty. Type a number from " + Range(rule) + "."};
    if (!LooksLikeNumber(text))
        return CvFieldError{rule.field, name + ": " + Quoted(text) + " is not a number. Type a number from " +
                                            Range(rule) + "."};
    const std::optional<int> value = ParseNumber(text, kIntDigits);
    if (!value || *value < rule.lowest || *value > rule.highest) {
        if (rule.field == CvField::Address && value == 0)
            return CvFieldError{rule.field, name + ": 0 is the broadcast address, which every decoder takes: " +
                                                Range(rule) + " only."};
        return CvFieldError{rule.field, name + ": " + Quoted(text) + " is out of range: " + Range(rule) + " only."};
    }
    return *value;
}

} // namespace

std::variant<CvWriteRequest, CvFieldError> ReadCvWrite(const CvWriteFields& fields)
{
    static constexpr FieldRule kAddress{CvField::Address, "Address", kFirstCvAddress, kLastAddress};
    static constexpr FieldRule kCv{CvField::Cv, "CV number", kFirstCv, kLastCv};
    static constexpr FieldRule kValue{CvField::Value, "Value", 0, 255};
    static constexpr FieldRule kBit{CvField::Bit, "Bit number", 0, 7};

    CvWriteRequest write;
    write.bitWrite = fields.bitWrite;
    std::optional<CvFieldError> error;
    // Reads one field into `into` unless an earlier one was wrong.
    const auto read = [&error](const FieldRule& rule, const std::string& text, int& into) {
        if (error)
            return;
        auto field = ReadField(rule, text);
        if (auto* wrong = std::get_if<CvFieldError>(&field))
            error = std::move(*wrong);
        else
            into = std::get<int>(field);
    };
    read(kAddress, fields.address, write.address);
    read(kCv, fields.cv, write.cv);
    if (fields.bitWrite) {
        read(kBit, fields.bit, write.bit);
        write.value = fields.bitValue != 0 ? 1 : 0;
    } else {
        read(kValue, fields.value, write.value);
    }
    if (error)
        return std::move(*error);
    return write;
}

bool ChangesAddressing(int cv)
{
    return cv == 1 || cv == 17 || cv == 18 || cv == 29;
}

std::string AddressingQuestion(const CvWriteRequest& write)
{
    std::string what;
    switch (write.cv) {
    case 1: what = "CV 1 is the decoder's short address."; break;
    case 17:
    case 18: what = "CV 17 and CV 18 hold the decoder's long address."; break;
    default: what = "CV 29 chooses, among other things, whether the decoder answers to its short or its long address."; break;
    }
    const std::string address = std::to_string(write.address);
    return what + " Writing it changes how the decoder is addressed: afterwards it may no longer answer to address " +
           address + ", and nothing can be read back to check.\n\nWrite " + DescribeCvWrite(write) + " to address " +
           address + "?";
}

std::string DescribeCvWrite(const CvWriteRequest& write)
{
    std::string text = "CV " + std::to_string(write.cv);
    if (write.bitWrite)
        text += " bit " + std::to_string(write.bit);
    return text + " = " + std::to_string(write.value);
}

std::string SentText(const CvWriteRequest& write)
{
    return "Sent: " + DescribeCvWrite(write) + " to address " + std::to_string(write.address) + " (" +
           std::to_string(kCvWriteBurst) + " times, not verified)";
}

std::string QueuedText(const CvWriteRequest& write)
{
    return "Queued: " + DescribeCvWrite(write) + " to address " + std::to_string(write.address) +
           " goes out when the interface is switched on (" + std::to_string(kCvWriteBurst) + " times, not verified)";
}

} // namespace railvox
