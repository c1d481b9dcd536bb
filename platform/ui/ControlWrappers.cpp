#include "platform/ui/ControlWrappers.h"

#include "platform/ui/ProgramWrite.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <algorithm>

namespace railvox {

ComboBoxCtrl::ComboBoxCtrl(QWidget* control) : combo_(qobject_cast<QComboBox*>(control)) {}

int ComboBoxCtrl::AddString(const QString& text)
{
    if (combo_ == nullptr)
        return -1;
    ProgramWrite guard(combo_);
    combo_->addItem(text);
    return combo_->count() - 1;
}

void ComboBoxCtrl::AddStrings(const QStringList& texts)
{
    if (combo_ == nullptr)
        return;
    ProgramWrite guard(combo_);
    // An editable combo box keeps the text typed or written into its field.
    const QString text = combo_->isEditable() ? combo_->currentText() : QString();
    const bool wasEmpty = combo_->count() == 0;
    combo_->addItems(texts);
    if (wasEmpty && combo_->isEditable()) {
        combo_->setCurrentIndex(-1);
        combo_->setEditText(text);
    }
}

int ComboBoxCtrl::GetCount() const
{
    return combo_ == nullptr ? 0 : combo_->count();
}

int ComboBoxCtrl::GetCurSel() const
{
    return combo_ == nullptr ? -1 : combo_->currentIndex();
}

void ComboBoxCtrl::SetCurSel(int index)
{
    if (combo_ == nullptr)
        return;
    ProgramWrite guard(combo_);
    combo_->setCurrentIndex(index < combo_->count() ? index : -1);
}

void ComboBoxCtrl::AcceptDigitsOnly(int maxDigits)
{
    if (combo_ == nullptr || combo_->lineEdit() == nullptr)
        return;
    const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(std::max(1, maxDigits)));
    combo_->lineEdit()->setValidator(new QRegularExpressionValidator(digits, combo_->lineEdit()));
}

int TrackbarPosition(const QSlider& slider)
{
    if (slider.orientation() != Qt::Vertical)
        return slider.value();
    return slider.maximum() + slider.minimum() - slider.value();
}

void SetTrackbarPosition(QSlider& slider, int position)
{
    position = std::clamp(position, slider.minimum(), slider.maximum());
    slider.setValue(slider.orientation() != Qt::Vertical ? position
                                                         : slider.maximum() + slider.minimum() - position);
}

SliderCtrl::SliderCtrl(QWidget* control) : slider_(qobject_cast<QSlider*>(control)) {}

void SliderCtrl::SetRange(int minimum, int maximum, bool redraw)
{
    if (slider_ == nullptr)
        return;
    ProgramWrite guard(slider_);
    const int position = TrackbarPosition(*slider_);
    slider_->setRange(minimum, maximum);
    SetTrackbarPosition(*slider_, position);
    if (redraw)
        slider_->repaint();
}

void SliderCtrl::SetPos(int position, bool redraw)
{
    if (slider_ == nullptr)
        return;
    ProgramWrite guard(slider_);
    SetTrackbarPosition(*slider_, position);
    if (redraw)
        slider_->update();
}

int SliderCtrl::GetPos() const
{
    return slider_ == nullptr ? 0 : TrackbarPosition(*slider_);
}

int SliderCtrl::GetRangeMin() const
{
    return slider_ == nullptr ? 0 : slider_->minimum();
}

int SliderCtrl::GetRangeMax() const
{
    return slider_ == nullptr ? 0 : slider_->maximum();
}

} // namespace railvox
