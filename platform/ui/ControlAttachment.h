#pragma once
// A member object that takes over an existing dialog control made from a
// template: a push button that paints itself, a static that becomes a link.
// The dialog's data exchange attaches it once (DDX_Control); from then on the
// object sees the control through `GetWidget()` and may install event filters
// on it. It never owns the widget: the dialog window does.
#include <QPointer>
#include <QWidget>

namespace railvox {

class ControlAttachment {
public:
    ControlAttachment() = default;
    virtual ~ControlAttachment() = default;
    ControlAttachment(const ControlAttachment&) = delete;
    ControlAttachment& operator=(const ControlAttachment&) = delete;

    // Takes over `control` and runs PreSubclassWindow once. Answers false,
    // changing nothing, when `control` is null or this object has already
    // been attached (an object attaches once in its life).
    bool Attach(QWidget* control);

    // Attaches to the control with template id `id` among the children of
    // `window` (see FindControl). False when there is no such control.
    bool SubclassDlgItem(int id, QWidget* window);

    // The attached control; null before attaching and after the control's
    // window has been destroyed.
    QWidget* GetWidget() const { return widget_.data(); }
    bool IsAttached() const { return attached_; }
    // The control's template id; 0 when not attached.
    int GetDlgCtrlID() const;

protected:
    // Runs once, right after the control has been taken over.
    virtual void PreSubclassWindow() {}

private:
    QPointer<QWidget> widget_;
    bool attached_ = false;
};

} // namespace railvox
