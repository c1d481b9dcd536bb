#pragma once
// A static text (or icon) of a dialog turned into a hyperlink: the text is
// underlined, blue until the link has been followed and purple after, the
// pointer is a pointing hand over it, and a left click opens the target
// through the desktop's "open" action. The target is opened only that way,
// never through a shell command line.
//
// A link on an icon static gets the hand and opens its target, but its
// colour and font stay as they are.

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/ControlAttachment.h"
#include "platform/ui/ObjectBase.h"

class QEvent;

namespace railvox {

class ForwardingFilter;

class CStaticLink : public ControlAttachment, public CObject {
public:
    static inline const QColor unvisitedColour{0, 0, 255};
    static inline const QColor visitedColour{128, 0, 128};

    // What a click does to the desktop: open a location (true when the
    // desktop took it), and sound the default beep.
    struct DesktopActions {
        std::function<bool(const QUrl&)> open;
        std::function<void()> beep;
    };
    // The desktop's own: QDesktopServices::openUrl and QApplication::beep.
    static DesktopActions SystemDesktop();

    // `text` is the target (empty: the control's own text at the first
    // click); with `deleteOnDestroy` the object deletes itself once its
    // control's window is gone.
    explicit CStaticLink(const QString& text = QString(), bool deleteOnDestroy = false,
                         DesktopActions desktop = SystemDesktop());
    ~CStaticLink() override;

    enum class OpenResult { NothingToOpen,
                            Failed,
                            Opened };
    // Opens `target` through the desktop; nothing when it is empty.
    OpenResult OpenTarget();

    void SetTarget(const QString& text) { target = text; }
    const QString& Target() const { return target; }
    QColor Colour() const { return colour; }

    static const RuntimeClass classCStaticLink;
    const RuntimeClass* GetRuntimeClass() const override { return &classCStaticLink; }

    // The process-wide pointing-hand cursor, looked for at most once.
    static bool LinkCursorTried() { return linkCursorTried; }

protected:
    // Takes the clicks and cursor of the control and gives it the link's look.
    void PreSubclassWindow() override;
    // Runs once the control's window has been destroyed.
    virtual void PostNcDestroy();

private:
    bool HandleEvent(QEvent* event);
    bool IsTextStatic() const;
    void ApplyLinkLook();
    void OnLButtonDown();
    bool OnSetCursor();

    QString target;
    QColor colour = unvisitedColour;
    std::optional<QFont> underlineFont;
    bool deleteOnDestroy = false;
    DesktopActions desktop;
    std::unique_ptr<ForwardingFilter> filter;
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    static inline std::optional<QCursor> linkCursor;
    static inline bool linkCursorTried = false;
};

} // namespace railvox
