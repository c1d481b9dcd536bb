#pragma once
// A dialog's group box as the templates were laid out for: an etched frame
// whose top line runs through the middle of the title, the title standing
// in a gap of that line. (Qt's styles put the frame below the title, across
// the controls the template places just under it.)
#include <QGroupBox>

namespace railvox {

class GroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // The outer edge of the frame lines, in the box's own coordinates.
    QRect FrameRect() const;
    // Where the title stands, in the box's own coordinates; empty without one.
    QRect TitleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace railvox
