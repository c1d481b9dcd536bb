// The fields of a CV write on the main read into a write, or into the first
// bad field named in its message; and the texts the dialog shows.
#include "console/CvWriteRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace railvox {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

CvWriteFields Byte(std::string address, std::string cv, std::string value)
{
    CvWriteFields fields;
    fields.address = std::move(address);
    fields.cv = std::move(cv);
    fields.value = std::move(value);
    fields.bit = "not read for a byte";
    return fields;
}

CvWriteFields Bit(std::string address, std::string cv, std::string bit, int bitValue)
{
    CvWriteFields fields;
    fields.address = std::move(address);
    fields.cv = std::move(cv);
    fields.value = "not read for a bit";
    fields.bit = std::move(bit);
    fields.bitWrite = true;
    fields.bitValue = bitValue;
    return fields;
}

TEST(CvWriteRequest, GoodFieldsGiveTheWriteTheyAskFor)
{
    const struct {
        const char* name;
        CvWriteFields fields;
        CvWriteRequest expected;
    } cases[] = {
        {"byte", Byte("3", "29", "6"), {3, 29, false, 6, 0}},
        {"lowest", Byte("1", "1", "0"), {1, 1, false, 0, 0}},
        {"highest", Byte("10239", "1024", "255"), {10239, 1024, false, 255, 0}},
        {"blanks around", Byte(" 3\t", " 8 ", " 8"), {3, 8, false, 8, 0}},
        {"leading zeros", Byte("003", "029", "006"), {3, 29, false, 6, 0}},
        {"bit set", Bit("3", "29", "5", 1), {3, 29, true, 1, 5}},
        {"bit cleared", Bit("42", "1024", "7", 0), {42, 1024, true, 0, 7}},
        {"bit 0", Bit("3", "1", "0", 1), {3, 1, true, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadCvWrite(c.fields);
        ASSERT_TRUE(std::holds_alternative<CvWriteRequest>(read)) << std::get<CvFieldError>(read).message;
        const CvWriteRequest& write = std::get<CvWriteRequest>(read);
        EXPECT_EQ(write.address, c.expected.address);
        EXPECT_EQ(write.cv, c.expected.cv);
        EXPECT_EQ(write.bitWrite, c.expected.bitWrite);
        EXPECT_EQ(write.value, c.expected.value);
        EXPECT_EQ(write.bit, c.expected.bit);
    }
}

TEST(CvWriteRequest, TheFirstBadFieldIsNamedWithWhatIsWrong)
{
    const struct {
        CvWriteFields fields;
        CvField field;
        const char* message; // the whole message starts so
    } cases[] = {
        {Byte("", "29", "6"), CvField::Address, "Address: empty. Type a number from 1 to 10239."},
        {Byte("   ", "29", "6"), CvField::Address, "Address: empty."},
        {Byte("three", "29", "6"), CvField::Address, "Address: \"three\" is not a number. Type a number from 1 to 10239."},
        {Byte("+3", "29", "6"), CvField::Address, "Address: \"+3\" is not a number."},
        {Byte("3 4", "29", "6"), CvField::Address, "Address: \"3 4\" is not a number."},
        {Byte("0", "29", "6"), CvField::Address, "Address: 0 is the broadcast address"},
        {Byte("-1", "29", "6"), CvField::Address, "Address: \"-1\" is out of range: 1 to 10239 only."},
        {Byte("10240", "29", "6"), CvField::Address, "Address: \"10240\" is out of range: 1 to 10239 only."},
        {Byte("99999999999999999999", "29", "6"), CvField::Address, "Address: \"9999999999999999...\" is out of range"},
        {Byte("3", "", "6"), CvField::Cv, "CV number: empty. Type a number from 1 to 1024."},
        {Byte("3", "0", "6"), CvField::Cv, "CV number: \"0\" is out of range: 1 to 1024 only."},
        {Byte("3", "1025", "6"), CvField::Cv, "CV number: \"1025\" is out of range: 1 to 1024 only."},
        {Byte("3", "0x1d", "6"), CvField::Cv, "CV number: \"0x1d\" is not a number."},
        {Byte("3", "29", ""), CvField::Value, "Value: empty. Type a number from 0 to 255."},
        {Byte("3", "29", "256"), CvField::Value, "Value: \"256\" is out of range: 0 to 255 only."},
        {Byte("3", "29", "6.5"), CvField::Value, "Value: \"6.5\" is not a number."},
        {Bit("3", "29", "", 1), CvField::Bit, "Bit number: empty. Type a number from 0 to 7."},
        {Bit("3", "29", "8", 1), CvField::Bit, "Bit number: \"8\" is out of range: 0 to 7 only."},
        // Several bad fields: the first in the dialog's order is named.
        {Byte("", "", ""), CvField::Address, "Address: empty."},
        {Bit("3", "2000", "9", 1), CvField::Cv, "CV number: \"2000\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto read = ReadCvWrite(c.fields);
        ASSERT_TRUE(std::holds_alternative<CvFieldError>(read));
        const CvFieldError& error = std::get<CvFieldError>(read);
        EXPECT_EQ(error.field, c.field);
        EXPECT_THAT(error.message, StartsWith(c.message));
    }
}

TEST(CvWriteRequest, OnlyTheAddressingCvsAskFirst)
{
    std::vector<int> asking;
    for (int cv = 1; cv <= 1024; ++cv)
        if (ChangesAddressing(cv))
            asking.push_back(cv);
    EXPECT_EQ(asking, (std::vector<int>{1, 17, 18, 29}));
}

TEST(CvWriteRequest, TextsSayWhatGoesWhere)
{
    const CvWriteRequest byte{3, 29, false, 6, 0};
    const CvWriteRequest bit{1234, 29, true, 1, 5};
    EXPECT_EQ(SentText(byte), "Sent: CV 29 = 6 to address 3 (4 times, not verified)");
    EXPECT_EQ(SentText(bit), "Sent: CV 29 bit 5 = 1 to address 1234 (4 times, not verified)");
    EXPECT_EQ(QueuedText(bit), "Queued: CV 29 bit 5 = 1 to address 1234 goes out when the interface is switched on (4 times, not verified)");

    const std::string question = AddressingQuestion(byte);
    EXPECT_THAT(question, StartsWith("CV 29 "));
    EXPECT_THAT(question, HasSubstr("no longer answer to address 3"));
    EXPECT_THAT(question, HasSubstr("Write CV 29 = 6 to address 3?"));
    EXPECT_THAT(AddressingQuestion({3, 1, false, 4, 0}), StartsWith("CV 1 is the decoder's short address."));
    EXPECT_THAT(AddressingQuestion({3, 18, false, 4, 0}), HasSubstr("long address"));
}

} // namespace
} // namespace railvox
