// The Program on Main dialog on its own, over a small decoder table: what it
// starts with, the byte and bit writes it queues (read back from the packet
// bytes), the fields it refuses, and the question before the CVs that change
// how a decoder is addressed.
#include "console/ProgramOnMainDlg.h"

#include "platform/settings/SettingsStore.h"
#include "resources/templates/PanelControls.h"
#include "tests/decoders/DecoderTestSupport.h"
#include "tests/platform/ui/GuiTestApp.h"

#include "TrackTableFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

namespace railvox::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Packets = std::vector<std::vector<std::uint8_t>>;

class ProgramOnMainDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GuiTestApp(); }

    ProgramOnMainDlgTest()
    {
        ProgramOnMainDlg::Panel panel;
        panel.table = [this] { return &track.table; };
        panel.address = [this] { return address; };
        panel.confirm = [this](const QString& question) {
            questions.push_back(question);
            return confirmAnswer;
        };
        panel.interfaceOn = [this] { return interfaceOn; };
        dialog = std::make_unique<ProgramOnMainDlg>(store, std::move(panel));
        dialog->Open();
    }

    QComboBox* Combo(int id) const { return static_cast<QComboBox*>(dialog->GetDlgItem(id)); }
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Combo(id)->lineEdit();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    void Click(int id)
    {
        QWidget* w = dialog->GetDlgItem(id);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    bool Checked(int id) const { return static_cast<QAbstractButton*>(dialog->GetDlgItem(id))->isChecked(); }
    bool Enabled(int id) const { return dialog->GetDlgItem(id)->isEnabled(); }
    QString Status() const { return dialog->GetDlgItemText(kProgramStatusText); }

    void FillByte(const QString& loco, const QString& cv, const QString& value)
    {
        Type(kProgramAddressBox, loco);
        Type(kProgramCvBox, cv);
        Type(kProgramValueBox, value);
    }

    // The packets queued for CV writes, as bytes with the error-detection byte.
    Packets Written()
    {
        Packets packets;
        while (std::optional<CvWrite> write = track.table.cvWriteQueue.Pop())
            packets.push_back(testing::BytesOfImage(*write->image));
        return packets;
    }
    static std::vector<std::uint8_t> WithCheck(std::vector<std::uint8_t> bytes)
    {
        std::uint8_t check = 0;
        for (std::uint8_t b : bytes)
            check ^= b;
        bytes.push_back(check);
        return bytes;
    }

    QTemporaryDir folder;
    SettingsStore store{folder.filePath(QStringLiteral("settings.ini")).toStdString()};
    TrackTableFixture track{3, 2000};
    int address = 3;
    bool confirmAnswer = true;
    bool interfaceOn = true;
    std::vector<QString> questions;
    std::unique_ptr<ProgramOnMainDlg> dialog;
};

TEST_F(ProgramOnMainDlgTest, StartsAtThePanelsAddressWritingAByteAndSaysNothingIsVerified)
{
    EXPECT_EQ(dialog->windowTitle(), "Program on Main");
    EXPECT_EQ(dialog->GetDlgItemText(kProgramAddressBox), "3");
    EXPECT_EQ(dialog->GetDlgItemText(kProgramCvBox), "");
    EXPECT_EQ(dialog->GetDlgItemText(kProgramValueBox), "");
    EXPECT_TRUE(Checked(kProgramByteRadio));
    EXPECT_TRUE(Checked(kProgramBitOffRadio));
    EXPECT_TRUE(Enabled(kProgramValueBox));
    EXPECT_FALSE(Enabled(kProgramBitBox));
    EXPECT_FALSE(Enabled(kProgramBitOnRadio));
    EXPECT_THAT(dialog->GetDlgItemText(kProgramNotVerifiedText).toStdString(),
                HasSubstr("cannot read a decoder's answer, so a write cannot be verified"));
    EXPECT_EQ(Status(), "");

    // Reopened while shown, it keeps what was typed; reopened after closing,
    // it takes the panel's address again.
    Type(kProgramAddressBox, QStringLiteral("7"));
    address = 12;
    dialog->Open();
    EXPECT_EQ(dialog->GetDlgItemText(kProgramAddressBox), "7");
    Click(IDCANCEL);
    EXPECT_FALSE(dialog->isVisible());
    dialog->Open();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->GetDlgItemText(kProgramAddressBox), "12");
}

TEST_F(ProgramOnMainDlgTest, WritesAByteAndSaysWhatWasSent)
{
    FillByte(QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("10"));
    Click(kProgramWriteButton);
    // Long-form CV access, write byte: 1110 11VV, the rest of CV - 1, the value.
    EXPECT_EQ(Written(), (Packets{WithCheck({0x03, 0xEC, 0x02, 0x0A})}));
    EXPECT_EQ(Status(), "Sent: CV 3 = 10 to address 3 (4 times, not verified)");
    EXPECT_TRUE(questions.empty());

    // A long address and a CV above 256; Enter in a field writes too.
    FillByte(QStringLiteral("1234"), QStringLiteral("1000"), QStringLiteral("255"));
    QTest::keyClick(Combo(kProgramValueBox)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Written(), (Packets{WithCheck({0xC4, 0xD2, 0xEF, 0xE7, 0xFF})}));
    EXPECT_EQ(Status(), "Sent: CV 1000 = 255 to address 1234 (4 times, not verified)");
}

// With the interface off the write waits on its queue for the next switch-on,
// and the dialog says so instead of "Sent"; a pair the serial encoding cannot
// put on the line is refused with that reason and nothing queued.
TEST_F(ProgramOnMainDlgTest, SaysWhenAWriteWaitsForTheInterfaceOrCannotBeSent)
{
    interfaceOn = false;
    FillByte(QStringLiteral("3"), QStringLiteral("29"), QStringLiteral("6"));
    Click(kProgramWriteButton);
    EXPECT_EQ(Written().size(), 1u);
    EXPECT_EQ(Status(), "Queued: CV 29 = 6 to address 3 goes out when the interface is switched on (4 times, not verified)");

    interfaceOn = true;
    FillByte(QStringLiteral("3"), QStringLiteral("240"), QStringLiteral("247"));
    Click(kProgramWriteButton);
    EXPECT_THAT(Written(), IsEmpty());
    EXPECT_THAT(Status().toStdString(), StartsWith("Not sent: CV 240 = 247 to address 3 cannot be put on the track"));
}

TEST_F(ProgramOnMainDlgTest, WritesOneBit)
{
    Click(kProgramBitRadio);
    EXPECT_FALSE(Enabled(kProgramValueBox));
    EXPECT_TRUE(Enabled(kProgramBitBox));
    Type(kProgramCvBox, QStringLiteral("33"));
    Type(kProgramValueBox, QStringLiteral("not a value")); // not read for a bit
    Type(kProgramBitBox, QStringLiteral("5"));
    Click(kProgramBitOnRadio);
    Click(kProgramWriteButton);
    // Bit manipulation: 1110 10VV, CV - 1, then 111K DBBB with K = 1 (write).
    EXPECT_EQ(Written(), (Packets{WithCheck({0x03, 0xE8, 0x20, 0xFD})}));
    EXPECT_EQ(Status(), "Sent: CV 33 bit 5 = 1 to address 3 (4 times, not verified)");

    Click(kProgramBitOffRadio);
    Type(kProgramBitBox, QStringLiteral("0"));
    Click(kProgramWriteButton);
    EXPECT_EQ(Written(), (Packets{WithCheck({0x03, 0xE8, 0x20, 0xF0})}));
    EXPECT_EQ(Status(), "Sent: CV 33 bit 0 = 0 to address 3 (4 times, not verified)");

    Click(kProgramByteRadio); // back to bytes: the bit's fields step aside
    EXPECT_TRUE(Enabled(kProgramValueBox));
    EXPECT_FALSE(Enabled(kProgramBitBox));
}

TEST_F(ProgramOnMainDlgTest, ABadFieldIsNamedFocusedAndKeptAndNothingIsSent)
{
    const struct {
        bool bit;
        const char *loco, *cv, *value;
        int field;
        const char* status;
    } cases[] = {
        {false, "", "3", "10", kProgramAddressBox, "Not sent. Address: empty."},
        {false, "0", "3", "10", kProgramAddressBox, "Not sent. Address: 0 is the broadcast address"},
        {false, "abc", "3", "10", kProgramAddressBox, "Not sent. Address: \"abc\" is not a number."},
        {false, "10240", "3", "10", kProgramAddressBox, "Not sent. Address: \"10240\" is out of range"},
        {false, "3", "", "10", kProgramCvBox, "Not sent. CV number: empty."},
        {false, "3", "1025", "10", kProgramCvBox, "Not sent. CV number: \"1025\" is out of range"},
        {false, "3", "3", "", kProgramValueBox, "Not sent. Value: empty."},
        {false, "3", "3", "256", kProgramValueBox, "Not sent. Value: \"256\" is out of range"},
        {true, "3", "3", "", kProgramBitBox, "Not sent. Bit number: empty."},
        {true, "3", "3", "8", kProgramBitBox, "Not sent. Bit number: \"8\" is out of range"},
        {true, "3", "3", "x", kProgramBitBox, "Not sent. Bit number: \"x\" is not a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Click(c.bit ? kProgramBitRadio : kProgramByteRadio);
        Type(kProgramAddressBox, QString::fromLatin1(c.loco));
        Type(kProgramCvBox, QString::fromLatin1(c.cv));
        Type(c.bit ? kProgramBitBox : kProgramValueBox, QString::fromLatin1(c.value));
        Click(kProgramWriteButton);
        EXPECT_THAT(Status().toStdString(), StartsWith(c.status));
        EXPECT_THAT(Written(), IsEmpty());
        EXPECT_TRUE(dialog->focusWidget() == Combo(c.field) || dialog->focusWidget() == Combo(c.field)->lineEdit());
        // What was typed stays, to be put right.
        EXPECT_EQ(dialog->GetDlgItemText(kProgramAddressBox), c.loco);
        EXPECT_EQ(dialog->GetDlgItemText(kProgramCvBox), c.cv);
    }
}

TEST_F(ProgramOnMainDlgTest, AddressingCvsAreWrittenOnlyOnceConfirmed)
{
    for (const char* cv : {"1", "17", "18", "29"}) {
        SCOPED_TRACE(cv);
        questions.clear();
        confirmAnswer = false;
        FillByte(QStringLiteral("3"), QString::fromLatin1(cv), QStringLiteral("6"));
        Click(kProgramWriteButton);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_THAT(questions[0].toStdString(), HasSubstr(std::string("Write CV ") + cv + " = 6 to address 3?"));
        EXPECT_THAT(Written(), IsEmpty());
        EXPECT_EQ(Status(), QStringLiteral("Not sent: CV %1 = 6 to address 3 was cancelled.").arg(cv));

        confirmAnswer = true;
        Click(kProgramWriteButton);
        EXPECT_EQ(questions.size(), 2u);
        EXPECT_EQ(Written().size(), 1u);
        EXPECT_EQ(Status(), QStringLiteral("Sent: CV %1 = 6 to address 3 (4 times, not verified)").arg(cv));
    }
    // A bit of CV 29 changes the addressing just the same.
    questions.clear();
    Click(kProgramBitRadio);
    Type(kProgramBitBox, QStringLiteral("5"));
    Click(kProgramWriteButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_THAT(questions[0].toStdString(), HasSubstr("Write CV 29 bit 5 = 0 to address 3?"));
}

} // namespace
} // namespace railvox::test
