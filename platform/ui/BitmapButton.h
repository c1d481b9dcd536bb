#pragma once
// A push button shown by pictures: one for up, one for pressed, one for
// having the focus, and optionally one for disabled. The pictures are
// program resources found by name (":/bitmaps/<name>.png").

#include <QImage>
#include <QString>

#include "platform/ui/OwnerDrawButton.h"

namespace railvox {

class BitmapButton : public OwnerDrawButton {
public:
    BitmapButton();

    // Loads the named pictures; an empty name means no picture for that
    // state (the up picture is required). Answers false, keeping nothing,
    // when a named picture is missing or unreadable; the dialog that asked
    // then fails with the resource error.
    bool LoadBitmaps(const QString& up, const QString& down, const QString& focused,
                     const QString& disabled = QString());

    // Sizes the attached button to its up picture, keeping its top-left.
    void SizeToContent();

    // The disabled picture when disabled (if there is one), else the pressed
    // one when pressed, else the focused one when focused, else the up one;
    // a state without a picture of its own shows the up picture.
    void DrawItem(const DrawItemStruct& item) override;

    QSize PictureSize() const { return up.size(); }

protected:
    // Makes the button owner-drawn.
    void PreSubclassWindow() override;

private:
    QImage up;
    QImage down;
    QImage focused;
    QImage disabled;
};

// The picture resource `name`; a null image when there is none.
QImage LoadBitmapResource(const QString& name);

} // namespace railvox
