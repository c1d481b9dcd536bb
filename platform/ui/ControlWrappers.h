#pragma once
// Thin views of a dialog's combo boxes and sliders by the operations the
// dialogs use. A view of a missing control (or of another kind) does nothing
// and reads -1 or 0.
#include <QString>
#include <QStringList>

class QComboBox;
class QSlider;
class QWidget;

namespace railvox {

class ComboBoxCtrl {
public:
    explicit ComboBoxCtrl(QWidget* control);
    bool IsValid() const { return combo_ != nullptr; }
    // Appends an entry; answers its index, -1 without a combo box.
    int AddString(const QString& text);
    // Appends all entries at once (a list of thousands fills quickly).
    void AddStrings(const QStringList& texts);
    int GetCount() const;
    // The selected entry's index; -1 when none is selected.
    int GetCurSel() const;
    // Selects `index` (-1 for none) and shows its text; no notification.
    void SetCurSel(int index);
    // The field takes digits only, at most `maxDigits` of them: letters,
    // signs and blanks are refused as they are typed or pasted.
    void AcceptDigitsOnly(int maxDigits);

private:
    QComboBox* combo_;
};

// A trackbar's position counts from its top (vertical) or left end, as the
// dialogs expect. A vertical QSlider counts from the bottom, so that its
// groove fills from the bottom up to the thumb: for it the position is the
// value mirrored within the range.
int TrackbarPosition(const QSlider& slider);
void SetTrackbarPosition(QSlider& slider, int position);

class SliderCtrl {
public:
    explicit SliderCtrl(QWidget* control);
    bool IsValid() const { return slider_ != nullptr; }
    // Keeps the position (limited to the new range). Without redraw the new
    // range is painted with the next repaint.
    void SetRange(int minimum, int maximum, bool redraw = false);
    void SetPos(int position, bool redraw = true);
    int GetPos() const;
    int GetRangeMin() const;
    int GetRangeMax() const;

private:
    QSlider* slider_;
};

} // namespace railvox
