#pragma once
// A dialog built from a template: its controls are made from the template's
// table (dialog units to pixels by DialogUnits.h, a sans face of about the
// template font's size), with hooks to override (OnInitDialog, DoDataExchange,
// PreTranslateMessage, OnOK, OnCancel, OnTimer, OnVScroll, OnSysCommand,
// OnPaint), commands mapped by control id, and controls reached by id.
//
// Messages: every command, timer tick, scroll and system command is a
// Message sent to the window, so hooks attached to it (CSubclassWnd) see them
// first; WindowProc then dispatches them to the handlers. Messages posted with
// PostMessage (from any thread, through GetMessagePoster) and timer ticks
// pass the pre-filter first; what it does not take is dispatched as usual.
//
// Keys: Escape is Cancel. Enter clicks the focused push button, otherwise the
// default push button when it is visible and enabled; with the default button
// hidden or disabled Enter does nothing. Notifications are raised only for
// the operator's actions, never for the program's own writes to a control.
//
// A modal run (DoModal) builds the window, runs OnInitDialog, centres it on
// its owner (the parent, else the active or the program's main window), shows
// it and returns the EndDialog value, then destroys the window. A modeless run
// (Create) builds the window, runs OnInitDialog and shows it when the
// template says visible; it ends with DestroyWindow. OnOK and OnCancel end a
// modal run; on a modeless window they do nothing.
#include "platform/ui/ControlWrappers.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessagePoster.h"
#include "platform/ui/TimerSource.h"
#include "platform/ui/WindowMessage.h"
#include "resources/templates/DialogTemplate.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QMenuBar;
class QPainter;

namespace railvox {

class SystemMenu;

class Dialog : public QDialog {
    Q_OBJECT

public:
    // The property of a window handle that Qt's X11 platform reads as the
    // window's type (_NET_WM_WINDOW_TYPE) when it creates the native window,
    // and its value for a toolbar window; Qt adds the type the flags give.
    static constexpr const char* kX11WindowTypeProperty = "_q_xcb_wm_window_type";
    static constexpr int kX11ToolbarWindowType = 0x8;

    // Loads template `templateId` from the resources (ResourceError when it
    // is missing). The window is built by DoModal or Create.
    explicit Dialog(int templateId, QWidget* parent = nullptr);
    explicit Dialog(DialogTemplate dialogTemplate, QWidget* parent = nullptr);
    ~Dialog() override;

    // ----- runs
    int DoModal();
    bool Create(QWidget* parent = nullptr);
    // Sends WM_DESTROY, removes the controls, sends WM_NCDESTROY and hides
    // the window. False when there is no window.
    virtual bool DestroyWindow();
    void EndDialog(int result);
    bool HasWindow() const { return built_; }
    // Moves the window so that it stands centred over `owner`, on its screen.
    void CentreOn(QWidget& owner);
    bool IsModalRun() const { return modalRun_; }

    // ----- hooks
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx);
    virtual bool PreTranslateMessage(const Message& message);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnTimer(int timerId);
    // `code` is a trackbar code (0 line up ... 5 thumb track, 8 end track);
    // `position` is the control's position at the time.
    virtual void OnVScroll(int code, int position, QWidget* scrollControl);
    virtual void OnSysCommand(unsigned id, std::intptr_t lParam);
    // Paints the dialog's background; `iconic` when the window is minimised.
    virtual void OnPaint(QPainter& painter, bool iconic);
    virtual void OnDestroy() {}
    // The window's own message handling, after any hooks.
    virtual std::intptr_t WindowProc(const Message& message);

    // Runs DoDataExchange; false when there is no window.
    bool UpdateData(bool saveAndValidate = true);

    // ----- commands by id (the handler runs for the operator's actions only)
    void MapCommand(int id, Notify code, std::function<void()> handler);
    // Routes a WM_COMMAND: a mapped handler first, else IDOK to OnOK and
    // IDCANCEL to OnCancel.
    virtual void OnCommand(int id, Notify code);

    // ----- messages
    std::intptr_t SendMessage(const Message& message) { return SendWindowMessage(this, message); }
    void PostMessage(const Message& message) { poster_->Post(message); }
    std::shared_ptr<MessagePoster> GetMessagePoster() const { return poster_; }

    // ----- timers
    int SetTimer(int timerId, int periodMs);
    bool KillTimer(int timerId);
    // Uses `source` for this dialog's timers from now on (tests).
    void UseTimerSource(TimerSource& source) { timers_ = &source; }

    // ----- controls by id
    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // Writes `text` into the text control `id` as it fits the control's box
    // (FitText.h) and answers what it shows.
    QString SetDlgItemTextFitted(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    // The text read as a signed decimal number; text that is not a number
    // (or does not fit) reads 0 and clears *ok.
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    ComboBoxCtrl GetComboBox(int id) const { return ComboBoxCtrl(GetDlgItem(id)); }
    SliderCtrl GetSlider(int id) const { return SliderCtrl(GetDlgItem(id)); }
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    void InvalidateDlgItem(int id, bool erase = true);
    // Shows `text` in a tip just below control `id`, for a value the control
    // had to refuse or change.
    void ShowItemNotice(int id, const QString& text);
    // The controls in template order, and the index of control `id` in it.
    const std::vector<QWidget*>& Controls() const { return controls_; }
    int TemplateIndexOf(int id) const;

    // ----- the window
    const DialogTemplate& Template() const { return template_; }
    void SetWindowText(const QString& caption) { setWindowTitle(caption); }
    QString GetWindowText() const { return windowTitle(); }
    void SetIcon(const QIcon& icon, bool bigIcon);
    bool IsIconic() const { return isMinimized(); }
    // Null when the template has no system menu.
    SystemMenu* GetSystemMenu() const { return systemMenu_.get(); }
    // The area the template's controls live in, below the window menu.
    QWidget* ClientArea() const { return client_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void accept() override;
    void reject() override;

private:
    void BuildWindow(QWidget* parent);
    void DeclareWithoutMinMaxButtons();
    void BuildControls();
    QWidget* MakeControl(const ControlTemplate& control);
    void ConnectNotifications(QWidget* widget, const ControlTemplate& control);
    void SendCommand(int id, Notify code);
    void DeliverQueued(const Message& message);

    DialogTemplate template_;
    bool built_ = false;
    bool modalRun_ = false;
    bool inExec_ = false;
    bool endRequested_ = false;
    int endResult_ = IDCANCEL;
    std::set<int> activeTimers_;
    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::unique_ptr<SystemMenu> systemMenu_;
    std::vector<QWidget*> controls_; // template order; owned by client_
    std::map<std::pair<int, Notify>, std::function<void()>> commands_;
    QtTimerSource ownTimers_;
    TimerSource* timers_ = &ownTimers_;
    std::shared_ptr<MessagePoster> poster_;
    QIcon bigIcon_, smallIcon_;
};

} // namespace railvox
