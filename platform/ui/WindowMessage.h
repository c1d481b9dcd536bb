#pragma once
// Window messages: a number and two parameters, sent to a window (through the
// hooks attached to it, then to its own handling) or posted to a dialog
// (through its message pre-filter first). The numbers are those the other
// parts of the program use for the same events.
#include <QEvent>

#include <cstdint>

class QWidget;

namespace railvox {

struct Message {
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    friend bool operator==(const Message&, const Message&) = default;
};

inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_NCDESTROY = 0x0082;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_USER = 0x0400;

// Notification codes carried in the high word of a WM_COMMAND's wParam.
enum class Notify : unsigned { Clicked = 0,
                               SelChange = 1,
                               EditChange = 5 };

// Command ids of the OK and Cancel buttons, and results of a modal run.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// System-menu commands of the window itself.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

constexpr std::uintptr_t MakeWParam(unsigned low, unsigned high)
{
    return (static_cast<std::uintptr_t>(high & 0xFFFFu) << 16) | (low & 0xFFFFu);
}
constexpr unsigned LowWord(std::uintptr_t value) { return static_cast<unsigned>(value & 0xFFFFu); }
constexpr unsigned HighWord(std::uintptr_t value) { return static_cast<unsigned>((value >> 16) & 0xFFFFu); }

// The Qt event that carries a message to a widget.
class MessageEvent final : public QEvent {
public:
    enum class Route { ThroughHooks,
                       OwnHandling,
                       Posted };
    MessageEvent(const Message& message, Route route);
    static QEvent::Type EventType();

    const Message message;
    const Route route;
    std::intptr_t result = 0;
};

// The toolkit's record of the message being handled by a window's hook chain
// now: set for the time of the chain's call, restored afterwards (calls nest).
struct CurrentMessage {
    QWidget* window = nullptr;
    Message message;
};
// Null outside a hook chain's call.
const CurrentMessage* GetCurrentMessage();

class CurrentMessageScope {
public:
    CurrentMessageScope(QWidget* window, const Message& message);
    ~CurrentMessageScope();
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    CurrentMessage record_;
    const CurrentMessage* saved_;
};

// Delivers `message` to `window` now: to the head of its hook chain when hooks
// are attached, else to the window's own handling. Answers the result (0 for
// a null window or a window that does not handle messages).
std::intptr_t SendWindowMessage(QWidget* window, const Message& message);

// Delivers `message` to the window's own handling only, past every hook: the
// procedure a hook chain ends in.
std::intptr_t CallOwnHandling(QWidget* window, const Message& message);

} // namespace railvox
