#include "console/ProgramOnMainDlg.h"

#include "decoders/DecoderLimits.h"
#include "resources/templates/PanelControls.h"
#include "transmit/DecoderTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace railvox {

namespace {

QStringList Numbers(int first, int last)
{
    QStringList texts;
    texts.reserve(last - first + 1);
    for (int n = first; n <= last; ++n)
        texts.append(QString::number(n));
    return texts;
}

int FieldId(CvField field)
{
    switch (field) {
    case CvField::Address: return kProgramAddressBox;
    case CvField::Cv: return kProgramCvBox;
    case CvField::Value: return kProgramValueBox;
    case CvField::Bit: return kProgramBitBox;
    }
    return kProgramAddressBox;
}

} // namespace

ProgramOnMainDlg::ProgramOnMainDlg(SettingsStore& store, Panel panel, QWidget* parent)
    : PanelSideWindow(kTemplateId, store, kPlacementKey, parent), panel_(std::move(panel))
{
    MapCommand(kProgramWriteButton, Notify::Clicked, [this] { OnWrite(); });
    MapCommand(kProgramByteRadio, Notify::Clicked, [this] { ShowMode(false); });
    MapCommand(kProgramBitRadio, Notify::Clicked, [this] { ShowMode(true); });
}

ProgramOnMainDlg::~ProgramOnMainDlg()
{
    DestroyWindow();
}

void ProgramOnMainDlg::DoDataExchange(DataExchange& dx)
{
    Dialog::DoDataExchange(dx);
    DDX_Control(dx, kProgramWriteButton, writeButton_);
    DDX_Control(dx, IDCANCEL, closeButton_);
    DDX_Radio(dx, kProgramByteRadio, mode_);
    DDX_Radio(dx, kProgramBitOffRadio, bitValue_);
}

bool ProgramOnMainDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    GetComboBox(kProgramAddressBox).AddStrings(Numbers(1, kLastAddress));
    GetComboBox(kProgramCvBox).AddStrings(Numbers(kFirstCv, kLastCv));
    GetComboBox(kProgramValueBox).AddStrings(Numbers(0, 255));
    GetComboBox(kProgramBitBox).AddStrings(Numbers(0, 7));
    for (int id : {kProgramAddressBox, kProgramCvBox, kProgramValueBox, kProgramBitBox})
        SetDlgItemText(id, QString());
    ShowMode(false);
    return true;
}

void ProgramOnMainDlg::Open(QWidget* owner, const QWidget* other)
{
    BuildAndPlace(owner, other);
    if (!isVisible() && panel_.address)
        SetDlgItemInt(kProgramAddressBox, panel_.address());
    ShowInFront();
}

DecoderTable* ProgramOnMainDlg::Table() const
{
    return panel_.table ? panel_.table() : nullptr;
}

void ProgramOnMainDlg::ShowMode(bool bitWrite)
{
    mode_ = bitWrite ? 1 : 0;
    UpdateData(false);
    EnableDlgItem(kProgramValueBox, !bitWrite);
    for (int id : {kProgramBitBox, kProgramBitOffRadio, kProgramBitOnRadio})
        EnableDlgItem(id, bitWrite);
}

void ProgramOnMainDlg::OnWrite()
{
    UpdateData(true);
    CvWriteFields fields;
    fields.address = GetDlgItemText(kProgramAddressBox).toStdString();
    fields.cv = GetDlgItemText(kProgramCvBox).toStdString();
    fields.value = GetDlgItemText(kProgramValueBox).toStdString();
    fields.bit = GetDlgItemText(kProgramBitBox).toStdString();
    fields.bitWrite = mode_ == 1;
    fields.bitValue = bitValue_ == 1 ? 1 : 0;

    const auto read = ReadCvWrite(fields);
    if (const auto* error = std::get_if<CvFieldError>(&read)) {
        Refuse(*error);
        return;
    }
    const CvWriteRequest& write = std::get<CvWriteRequest>(read);
    const QString what = QString::fromStdString(DescribeCvWrite(write));
    if (ChangesAddressing(write.cv) && !Confirm(QString::fromStdString(AddressingQuestion(write)))) {
        ShowStatus(QStringLiteral("Not sent: %1 to address %2 was cancelled.").arg(what).arg(write.address));
        return;
    }
    DecoderTable* table = Table();
    if (table == nullptr) {
        ShowStatus(QStringLiteral("Not sent: the panel has closed."));
        return;
    }
    const bool queued = write.bitWrite ? table->WriteCvBit(write.address, write.cv, write.bit, write.value)
                                       : table->WriteCv(write.address, write.cv, write.value);
    if (!queued) {
        // Every field was in range, so the packet has no serial image: a few
        // CV and value pairs cannot be put on the line (the trace log says so).
        ShowStatus(QStringLiteral("Not sent: %1 to address %2 cannot be put on the track by this interface's serial encoding.")
                       .arg(what)
                       .arg(write.address));
        return;
    }
    const bool on = !panel_.interfaceOn || panel_.interfaceOn();
    ShowStatus(QString::fromStdString(on ? SentText(write) : QueuedText(write)));
}

void ProgramOnMainDlg::Refuse(const CvFieldError& error)
{
    const QString message = QString::fromStdString(error.message);
    ShowStatus(QStringLiteral("Not sent. %1").arg(message));
    const int id = FieldId(error.field);
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
        combo->setFocus();
        if (QLineEdit* edit = combo->lineEdit())
            edit->selectAll();
    }
    ShowItemNotice(id, message);
}

bool ProgramOnMainDlg::Confirm(const QString& question)
{
    if (panel_.confirm)
        return panel_.confirm(question);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Program on Main"), question, QMessageBox::NoButton, this);
    QPushButton* write = box.addButton(QStringLiteral("Write"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == write;
}

void ProgramOnMainDlg::ShowStatus(const QString& text)
{
    SetDlgItemTextFitted(kProgramStatusText, text);
    if (QWidget* status = GetDlgItem(kProgramStatusText))
        status->setToolTip(text);
}

} // namespace railvox
