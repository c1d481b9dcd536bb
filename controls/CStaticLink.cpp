#include "controls/CStaticLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QObject>
#include <QPalette>

#include "platform/ui/ControlId.h"
#include "platform/ui/ForwardingFilter.h"

namespace railvox {

const RuntimeClass CStaticLink::classCStaticLink{"CStaticLink", &CObject::classCObject};

CStaticLink::DesktopActions CStaticLink::SystemDesktop()
{
    return DesktopActions{[](const QUrl& url) { return QDesktopServices::openUrl(url); },
                          [] { QApplication::beep(); }};
}

CStaticLink::CStaticLink(const QString& text, bool deleteOnDestroy, DesktopActions desktop)
    : target(text), deleteOnDestroy(deleteOnDestroy), desktop(std::move(desktop))
{
}

CStaticLink::~CStaticLink() = default;

CStaticLink::OpenResult CStaticLink::OpenTarget()
{
    if (target.isEmpty())
        return OpenResult::NothingToOpen;
    const QUrl url = QUrl::fromUserInput(target);
    if (!url.isValid() || !desktop.open || !desktop.open(url))
        return OpenResult::Failed;
    return OpenResult::Opened;
}

void CStaticLink::PreSubclassWindow()
{
    QWidget* w = GetWidget();
    if (w == nullptr)
        return;
    // A static lets the mouse fall through to the dialog; a link takes it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    filter = std::make_unique<ForwardingFilter>([this](QEvent* event) { return HandleEvent(event); });
    w->installEventFilter(filter.get());
    QObject::connect(w, &QObject::destroyed, [this, token = std::weak_ptr<int>(alive)] {
        if (!token.expired())
            PostNcDestroy();
    });
    ApplyLinkLook();
}

void CStaticLink::PostNcDestroy()
{
    if (deleteOnDestroy)
        delete this;
}

bool CStaticLink::IsTextStatic() const
{
    return (GetStyle(GetWidget()) & 0xFF) <= style::kStaticRight;
}

// The colour request of the static: underlined font and the link colour on a
// transparent background, for text statics only.
void CStaticLink::ApplyLinkLook()
{
    auto* label = qobject_cast<QLabel*>(GetWidget());
    if (label == nullptr || !IsTextStatic())
        return;
    if (!underlineFont) {
        QFont font = label->font();
        font.setUnderline(true);
        underlineFont = font;
        label->setFont(font);
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(false);
}

void CStaticLink::OnLButtonDown()
{
    if (target.isEmpty()) {
        if (const auto* label = qobject_cast<const QLabel*>(GetWidget()))
            target = label->text();
        if (target.isEmpty())
            return;
    }
    if (OpenTarget() != OpenResult::Opened) {
        if (desktop.beep)
            desktop.beep();
        return;
    }
    colour = visitedColour;
    ApplyLinkLook();
    if (QWidget* w = GetWidget())
        w->update();
}

bool CStaticLink::OnSetCursor()
{
    if (!linkCursor && !linkCursorTried) {
        // Qt's own pointing hand stands in for the help program's cursor.
        linkCursor = QCursor(Qt::PointingHandCursor);
        linkCursorTried = true;
    }
    if (!linkCursor)
        return false;
    if (QWidget* w = GetWidget())
        w->setCursor(*linkCursor);
    return true;
}

bool CStaticLink::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        OnSetCursor();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        OnLButtonDown();
        return true; // not passed on to the static
    default:
        return false;
    }
}

} // namespace railvox
