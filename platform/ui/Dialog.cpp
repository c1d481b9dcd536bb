#include "platform/ui/Dialog.h"

#include "platform/ui/ControlAttachment.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DialogFont.h"
#include "platform/ui/DialogStyle.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/GroupFrame.h"
#include "platform/ui/ProgramWrite.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMenu.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace railvox {

namespace {

// Trackbar notification codes carried by WM_VSCROLL.
constexpr int TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3;
constexpr int TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;
constexpr char kLastActionProperty[] = "railvoxSliderAction";

// The trackbar code of a vertical slider's action: its value grows upwards,
// towards the trackbar's position 0 (TrackbarPosition).
int TrackbarCode(QAbstractSlider::SliderAction action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return TB_LINEUP;
    case QAbstractSlider::SliderSingleStepSub: return TB_LINEDOWN;
    case QAbstractSlider::SliderPageStepAdd: return TB_PAGEUP;
    case QAbstractSlider::SliderPageStepSub: return TB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return TB_BOTTOM;
    case QAbstractSlider::SliderToMaximum: return TB_TOP;
    default: return TB_THUMBTRACK;
    }
}

std::uint32_t StyleBits(const ControlTemplate& c)
{
    std::uint32_t bits = 0;
    switch (c.kind) {
    case ControlKind::DefPushButton: bits |= style::kButtonDefault; break;
    case ControlKind::CentreText: bits |= style::kStaticCentre; break;
    case ControlKind::RightText: bits |= style::kStaticRight; break;
    case ControlKind::Icon: bits |= style::kStaticIcon; break;
    default: break;
    }
    if (c.flags.ownerDraw)
        bits = (bits & ~style::kButtonTypeMask) | style::kButtonOwnerDraw;
    if (c.flags.flat)
        bits |= style::kButtonFlat;
    if (c.flags.tabStop)
        bits |= style::kTabStop;
    if (c.flags.group)
        bits |= style::kGroup;
    if (c.flags.verticalScroll)
        bits |= style::kVerticalScroll;
    if (c.flags.border)
        bits |= style::kBorder;
    if (c.flags.disabled)
        bits |= style::kDisabled;
    if (!c.flags.hidden)
        bits |= style::kVisible;
    return bits;
}

// The sans face is a little wider than the font the templates were laid out
// for: a one-line text that does not fit its box grows instead of losing
// letters, a left-aligned one to the right (up to the edge of the dialog), a
// centred one to both sides about the box's centre, moved in from the
// dialog's edges where it would cross them.
void FitOneLineText(QLabel* label, const QRect& templateRect)
{
    if (label->wordWrap() || !label->pixmap().isNull())
        return;
    const QWidget* parent = label->parentWidget();
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    if (label->alignment() & Qt::AlignLeft) {
        const int room = parent != nullptr ? parent->width() - templateRect.x() : needed;
        label->setGeometry(templateRect.x(), label->y(), std::max(templateRect.width(), std::min(needed, room)),
                           label->height());
    } else if ((label->alignment() & Qt::AlignHCenter) && parent != nullptr) {
        constexpr int kMargin = 4;
        const int room = parent->width() - 2 * kMargin;
        const int width = std::max(templateRect.width(), std::min(needed, room));
        const int left = templateRect.x() + (templateRect.width() - width) / 2;
        label->setGeometry(std::clamp(left, kMargin, std::max(kMargin, parent->width() - kMargin - width)),
                           label->y(), width, label->height());
    }
}

// The window a modal dialog without a parent belongs to: the active window,
// else the program's main (application) window.
QWidget* OwnerOf(const QWidget* dialog)
{
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != dialog && active->isVisible())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != dialog && window->isVisible() && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}

} // namespace

Dialog::Dialog(int templateId, QWidget* parent) : Dialog(LoadDialogTemplate(templateId), parent) {}

Dialog::Dialog(DialogTemplate dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(std::move(dialogTemplate)), poster_(std::make_shared<MessagePoster>(this))
{
}

Dialog::~Dialog()
{
    poster_->Disconnect();
    if (built_)
        Dialog::DestroyWindow();
}

// ----- building

void Dialog::BuildWindow(QWidget* parent)
{
    const WindowFlags& w = template_.flags;
    Qt::WindowFlags flags = (w.appWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    if (w.caption)
        flags |= Qt::WindowTitleHint;
    if (w.systemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (w.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (w.maximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    setParent(parent, flags);
    setWindowTitle(template_.caption);
    setFont(DialogFont(template_.fontPoints));

    const QRect area = DialogUnitsToPixels(template_.rect);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(area.size());
    int top = 0;
    if (w.systemMenu) {
        systemMenu_ = std::make_unique<SystemMenu>(w.minimizeBox, w.maximizeBox, [this](unsigned id) {
            SendMessage(Message{WM_SYSCOMMAND, id, 0});
        });
        menuBar_ = new QMenuBar(this);
        menuBar_->setNativeMenuBar(false);
        menuBar_->addMenu(systemMenu_->Menu());
        top = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, area.width(), top);
    }
    client_->move(0, top);
    if (w.maximizeBox) {
        setMinimumSize(area.width(), area.height() + top);
        resize(area.width(), area.height() + top);
    } else {
        setFixedSize(area.width(), area.height() + top);
    }
    move(area.topLeft());
    BuildControls();
    built_ = true;
}

void Dialog::BuildControls()
{
    controls_.clear();
    QButtonGroup* radioGroup = nullptr;
    bool previousWasRadio = false;
    std::vector<QWidget*> groupBoxes;
    for (const ControlTemplate& c : template_.controls) {
        QWidget* widget = MakeControl(c);
        if (c.kind == ControlKind::AutoRadioButton) {
            if (radioGroup == nullptr || c.flags.group || !previousWasRadio) {
                radioGroup = new QButtonGroup(widget->parent());
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(static_cast<QRadioButton*>(widget));
            previousWasRadio = true;
        } else {
            previousWasRadio = false;
        }
        if (c.kind == ControlKind::GroupBox)
            groupBoxes.push_back(widget);
        controls_.push_back(widget);
    }
    // A group box only frames the controls around it: it stays behind them
    // and lets their clicks through.
    for (QWidget* box : groupBoxes)
        box->lower();
}

QWidget* Dialog::MakeControl(const ControlTemplate& c)
{
    const QRect r = DialogUnitsToPixels(c.rect);
    QWidget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(c.text, client_);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        widget = button;
        break;
    }
    case ControlKind::AutoRadioButton: {
        auto* radio = new QRadioButton(c.text, client_);
        radio->setStyle(DialogStyle::Instance());
        radio->setAutoExclusive(false); // its QButtonGroup makes it exclusive
        widget = radio;
        break;
    }
    case ControlKind::GroupBox: {
        auto* box = new GroupFrame(c.text, client_);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
        break;
    }
    case ControlKind::LeftText:
    case ControlKind::CentreText:
    case ControlKind::RightText: {
        auto* label = new QLabel(client_);
        label->setTextFormat(Qt::PlainText);
        // Texts of several lines wrap at words; a one-line text keeps to its line.
        label->setWordWrap(r.height() >= 2 * label->fontMetrics().height());
        const Qt::Alignment horizontal = c.kind == ControlKind::LeftText     ? Qt::AlignLeft
                                         : c.kind == ControlKind::CentreText ? Qt::AlignHCenter
                                                                             : Qt::AlignRight;
        label->setAlignment(horizontal | Qt::AlignTop);
        label->setText(c.text);
        widget = label;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(client_);
        const QIcon icon = LoadIcon(c.text.toInt());
        label->setPixmap(icon.pixmap(32, 32));
        widget = label;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(client_);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->setDuplicatesEnabled(true);
        widget = combo;
        break;
    }
    case ControlKind::Slider: {
        auto* slider = new QSlider(c.flags.vertical ? Qt::Vertical : Qt::Horizontal, client_);
        // A vertical one stands the usual way up (its value grows upwards, the
        // groove fills from the bottom); TrackbarPosition counts from the top.
        slider->setRange(0, 100);
        slider->setTickPosition(c.flags.ticksBothSides ? QSlider::TicksBothSides : QSlider::TicksBelow);
        slider->setTickInterval(c.flags.autoTicks ? 1 : 0);
        widget = slider;
        break;
    }
    }
    SetControlId(widget, c.id);
    SetStyle(widget, StyleBits(c));
    if (c.kind == ControlKind::Icon) {
        widget->setGeometry(r.x(), r.y(), 32, 32);
    } else if (c.kind == ControlKind::ComboBox) {
        // The template gives the height of the dropped list; the field itself
        // is as high as the style makes it.
        auto* combo = static_cast<QComboBox*>(widget);
        const int field = combo->sizeHint().height();
        combo->setGeometry(r.x(), r.y(), r.width(), field);
        combo->setMaxVisibleItems(std::max(1, (r.height() - field) / std::max(1, combo->fontMetrics().height() + 2)));
    } else {
        widget->setGeometry(r);
        if (auto* label = qobject_cast<QLabel*>(widget))
            FitOneLineText(label, r);
    }
    if (c.kind != ControlKind::GroupBox && c.kind != ControlKind::LeftText && c.kind != ControlKind::CentreText &&
        c.kind != ControlKind::RightText && c.kind != ControlKind::Icon)
        widget->setFocusPolicy(c.flags.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    widget->setEnabled(!c.flags.disabled);
    if (c.flags.hidden)
        widget->setVisible(false);
    ConnectNotifications(widget, c);
    return widget;
}

void Dialog::ConnectNotifications(QWidget* widget, const ControlTemplate& c)
{
    const int id = c.id;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, button, id] {
            if (!ProgramWrite::Active(button))
                SendCommand(id, Notify::Clicked);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this, [this, combo, id] {
            if (!ProgramWrite::Active(combo))
                SendCommand(id, Notify::SelChange);
        });
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo, id] {
            if (!ProgramWrite::Active(combo))
                SendCommand(id, Notify::EditChange);
        });
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        if (slider->orientation() != Qt::Vertical)
            return;
        connect(slider, &QAbstractSlider::actionTriggered, slider, [slider](int action) {
            slider->setProperty(kLastActionProperty, action);
        });
        const auto scroll = [this, slider](int code) {
            if (ProgramWrite::Active(slider))
                return;
            const auto position = static_cast<unsigned>(TrackbarPosition(*slider));
            SendMessage(Message{WM_VSCROLL, MakeWParam(static_cast<unsigned>(code), position),
                                reinterpret_cast<std::intptr_t>(slider)});
        };
        connect(slider, &QAbstractSlider::valueChanged, this, [slider, scroll] {
            const auto action = static_cast<QAbstractSlider::SliderAction>(slider->property(kLastActionProperty).toInt());
            scroll(slider->isSliderDown() ? TB_THUMBTRACK : TrackbarCode(action));
        });
        connect(slider, &QAbstractSlider::sliderReleased, this, [scroll] { scroll(TB_ENDTRACK); });
    }
}

// ----- runs

int Dialog::DoModal()
{
    if (!built_)
        BuildWindow(parentWidget());
    setWindowModality(Qt::ApplicationModal);
    modalRun_ = true;
    endRequested_ = false;
    OnInitDialog();
    if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : OwnerOf(this))
        CentreOn(*owner);
    int result = endResult_;
    if (!endRequested_) {
        inExec_ = true;
        result = exec();
        inExec_ = false;
    }
    modalRun_ = false;
    DestroyWindow();
    return result;
}

void Dialog::CentreOn(QWidget& owner)
{
    // The frame centred on the owner's frame, kept on the owner's screen,
    // and marked as the owner's dialog so that window managers keep it above
    // the owner. (The frame's size is known once the window exists, or only
    // once it is shown under some window managers: the client's size then.)
    winId();
    if (windowHandle() != nullptr && owner.windowHandle() != nullptr && windowHandle() != owner.windowHandle())
        windowHandle()->setTransientParent(owner.windowHandle());
    const QSize frame = frameGeometry().size();
    QPoint place = owner.frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    if (const QScreen* screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
        place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    }
    move(place);
}

bool Dialog::Create(QWidget* parent)
{
    if (built_)
        return false;
    BuildWindow(parent);
    modalRun_ = false;
    OnInitDialog();
    if (template_.flags.visible && built_)
        show();
    return true;
}

void Dialog::EndDialog(int result)
{
    endResult_ = result;
    if (!modalRun_) {
        hide();
        return;
    }
    endRequested_ = true;
    if (inExec_)
        done(result);
}

bool Dialog::DestroyWindow()
{
    if (!built_)
        return false;
    SendMessage(Message{WM_DESTROY, 0, 0});
    for (int id : activeTimers_)
        timers_->Stop(id);
    activeTimers_.clear();
    hide();
    controls_.clear();
    delete client_;
    client_ = nullptr;
    delete menuBar_;
    menuBar_ = nullptr;
    systemMenu_.reset();
    built_ = false;
    SendMessage(Message{WM_NCDESTROY, 0, 0});
    return true;
}

// ----- hooks

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::PreTranslateMessage(const Message&)
{
    return false;
}

void Dialog::OnOK()
{
    if (!modalRun_ || !UpdateData(true))
        return;
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    if (modalRun_)
        EndDialog(IDCANCEL);
}

void Dialog::OnTimer(int) {}

void Dialog::OnVScroll(int, int, QWidget*) {}

void Dialog::OnSysCommand(unsigned id, std::intptr_t)
{
    switch (id & 0xFFF0u) {
    case SC_CLOSE: SendMessage(Message{WM_CLOSE, 0, 0}); break;
    case SC_MINIMIZE: showMinimized(); break;
    case SC_MAXIMIZE: showMaximized(); break;
    case SC_RESTORE: showNormal(); break;
    default: break;
    }
}

void Dialog::OnPaint(QPainter&, bool) {}

std::intptr_t Dialog::WindowProc(const Message& m)
{
    switch (m.message) {
    case WM_COMMAND:
        OnCommand(static_cast<std::int16_t>(LowWord(m.wParam)), static_cast<Notify>(HighWord(m.wParam)));
        return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<unsigned>(m.wParam), m.lParam); return 0;
    case WM_TIMER: OnTimer(static_cast<int>(m.wParam)); return 0;
    case WM_VSCROLL:
        OnVScroll(static_cast<int>(LowWord(m.wParam)), static_cast<std::int16_t>(HighWord(m.wParam)),
                  reinterpret_cast<QWidget*>(m.lParam));
        return 0;
    case WM_CLOSE: SendCommand(IDCANCEL, Notify::Clicked); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    default: return 0;
    }
}

bool Dialog::UpdateData(bool saveAndValidate)
{
    if (!built_)
        return false;
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

// ----- commands

void Dialog::MapCommand(int id, Notify code, std::function<void()> handler)
{
    commands_[{id, code}] = std::move(handler);
}

void Dialog::OnCommand(int id, Notify code)
{
    const auto found = commands_.find({id, code});
    if (found != commands_.end()) {
        found->second();
        return;
    }
    if (code != Notify::Clicked)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void Dialog::SendCommand(int id, Notify code)
{
    SendMessage(Message{WM_COMMAND, MakeWParam(static_cast<unsigned>(id), static_cast<unsigned>(code)),
                        reinterpret_cast<std::intptr_t>(GetDlgItem(id))});
}

void Dialog::DeliverQueued(const Message& message)
{
    if (!PreTranslateMessage(message))
        SendMessage(message);
}

// ----- timers

int Dialog::SetTimer(int timerId, int periodMs)
{
    timers_->Start(timerId, std::chrono::milliseconds(periodMs), [this, timerId] {
        DeliverQueued(Message{WM_TIMER, static_cast<std::uintptr_t>(timerId), 0});
    });
    activeTimers_.insert(timerId);
    return timerId;
}

bool Dialog::KillTimer(int timerId)
{
    activeTimers_.erase(timerId);
    return timers_->Stop(timerId);
}

// ----- controls by id

QWidget* Dialog::GetDlgItem(int id) const
{
    for (QWidget* control : controls_)
        if (ControlIdOf(control) == id)
            return control;
    return nullptr;
}

int Dialog::TemplateIndexOf(int id) const
{
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (ControlIdOf(controls_[i]) == id)
            return static_cast<int>(i);
    return -1;
}

void Dialog::SetDlgItemText(int id, const QString& text)
{
    QWidget* control = GetDlgItem(id);
    ProgramWrite guard(control);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
        const int index = TemplateIndexOf(id);
        if (index >= 0)
            FitOneLineText(label, DialogUnitsToPixels(template_.controls[static_cast<std::size_t>(index)].rect));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
}

QString Dialog::SetDlgItemTextFitted(int id, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
    if (label == nullptr) {
        SetDlgItemText(id, text);
        return text;
    }
    const QString shown = FitText(label->font(), text, label->size());
    ProgramWrite guard(label);
    label->setText(shown);
    return shown;
}

QString Dialog::GetDlgItemText(int id) const
{
    QWidget* control = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(control))
        return box->title();
    return QString();
}

void Dialog::SetDlgItemInt(int id, int value)
{
    SetDlgItemText(id, QString::number(value));
}

int Dialog::GetDlgItemInt(int id, bool* ok) const
{
    const QString text = GetDlgItemText(id).trimmed();
    bool parsed = false;
    const qlonglong value = text.toLongLong(&parsed, 10);
    const bool digitsOnly = !text.isEmpty() && !text.contains(QLatin1Char('+')) && !text.contains(QLatin1Char(' '));
    const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    const bool good = parsed && digitsOnly && fits;
    if (ok != nullptr)
        *ok = good;
    return good ? static_cast<int>(value) : 0;
}

void Dialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(enable);
}

void Dialog::ShowDlgItem(int id, bool show)
{
    if (QWidget* control = GetDlgItem(id))
        control->setVisible(show);
}

void Dialog::InvalidateDlgItem(int id, bool)
{
    if (QWidget* control = GetDlgItem(id))
        control->update();
}

void Dialog::ShowItemNotice(int id, const QString& text)
{
    if (QWidget* control = GetDlgItem(id))
        QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), text, control);
}

// ----- the window

void Dialog::SetIcon(const QIcon& icon, bool bigIcon)
{
    (bigIcon ? bigIcon_ : smallIcon_) = icon;
    // One window icon: its 32-pixel image from the large icon, its 16-pixel
    // image from the small one (each standing in for the other when absent).
    const QIcon& large = bigIcon_.isNull() ? smallIcon_ : bigIcon_;
    const QIcon& small = smallIcon_.isNull() ? bigIcon_ : smallIcon_;
    QIcon combined;
    if (!large.isNull())
        combined.addPixmap(large.pixmap(32, 32));
    if (!small.isNull())
        combined.addPixmap(small.pixmap(16, 16));
    setWindowIcon(combined);
}

// ----- Qt events

void Dialog::DeclareWithoutMinMaxButtons()
{
    // The window flags already leave out iconify and maximise, and Qt's Motif
    // hints say so, but some window managers (openbox) draw both buttons on
    // every dialog whatever those hints say; on a small dialog they take the
    // title's room and cut it. Declared as a toolbar window (dialog next in
    // the list for managers that know no toolbars), a dialog gets neither
    // button. The panel stays a normal window: it keeps its taskbar and
    // focus-cycle place. Qt's X11 platform reads the type whenever the flags
    // change, so on a native window that is made but not yet mapped the flags
    // are set once with a hint X11 ignores, then back.
    const WindowFlags& w = template_.flags;
    if (w.appWindow || w.minimizeBox || w.maximizeBox)
        return;
    QWindow* handle = windowHandle();
    if (handle == nullptr || handle->handle() == nullptr || handle->property(kX11WindowTypeProperty).toInt() == kX11ToolbarWindowType)
        return;
    handle->setProperty(kX11WindowTypeProperty, kX11ToolbarWindowType);
    const Qt::WindowFlags flags = handle->flags();
    handle->setFlags(flags ^ Qt::WindowContextHelpButtonHint);
    handle->setFlags(flags);
}

bool Dialog::event(QEvent* e)
{
    if (e->type() == QEvent::WinIdChange && built_)
        DeclareWithoutMinMaxButtons();
    if (e->type() == MessageEvent::EventType()) {
        auto* m = static_cast<MessageEvent*>(e);
        if (m->route == MessageEvent::Route::Posted)
            DeliverQueued(m->message);
        else
            m->result = WindowProc(m->message);
        return true;
    }
    return QDialog::event(e);
}

void Dialog::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() & ~(Qt::KeypadModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        SendCommand(IDCANCEL, Notify::Clicked);
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return: {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused != nullptr && focused->isVisible() && focused->isEnabled()) {
            focused->click();
            return;
        }
        // The template's default button (Qt moves its own "default" mark
        // to whichever push button has the focus).
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            if (template_.controls[i].kind != ControlKind::DefPushButton)
                continue;
            auto* button = qobject_cast<QPushButton*>(controls_[i]);
            if (button != nullptr && button->isVisible() && button->isEnabled())
                button->click();
            return;
        }
        return;
    }
    default:
        QWidget::keyPressEvent(e);
    }
}

void Dialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    SendMessage(Message{WM_SYSCOMMAND, SC_CLOSE, 0});
}

void Dialog::contextMenuEvent(QContextMenuEvent* e)
{
    if (systemMenu_) {
        systemMenu_->PopupAt(e->globalPos());
        e->accept();
    }
}

void Dialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnPaint(painter, isMinimized());
}

void Dialog::accept()
{
    SendCommand(IDOK, Notify::Clicked);
}

void Dialog::reject()
{
    SendCommand(IDCANCEL, Notify::Clicked);
}

} // namespace railvox
