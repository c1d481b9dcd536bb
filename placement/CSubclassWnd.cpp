#include "placement/CSubclassWnd.h"

#include <QObject>
#include <QWidget>

#include <memory>

namespace railvox {

const RuntimeClass CSubclassWnd::classCSubclassWnd{"CSubclassWnd", &CObject::classCObject};

namespace {

// The event filter that stands in for a hooked window's procedure: every
// message sent to the window goes to its chain instead.
class ChainFilter final : public QObject {
public:
    explicit ChainFilter(QWidget* window) : window_(window)
    {
        window->installEventFilter(this);
        // A window deleted with hooks attached: they are detached as at its
        // last message, so none keeps a dangling window.
        connect(window, &QObject::destroyed, this, [this] { DetachAll(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != MessageEvent::EventType())
            return false;
        auto* m = static_cast<MessageEvent*>(event);
        if (m->route != MessageEvent::Route::ThroughHooks)
            return false;
        m->result = ChainedWindowProc(window_, m->message);
        return true;
    }

    void DetachAll();

private:
    QWidget* window_;
};

std::map<QWidget*, std::unique_ptr<ChainFilter>>& filters()
{
    static std::map<QWidget*, std::unique_ptr<ChainFilter>> map;
    return map;
}

void ChainFilter::DetachAll()
{
    // The last detach deletes this filter: work from a copy of the window.
    QWidget* const window = window_;
    auto& hooks = windowHooks();
    for (auto found = hooks.find(window); found != hooks.end(); found = hooks.find(window))
        found->second->AttachToWindow(nullptr);
}

void InstallChain(QWidget* window)
{
    filters()[window] = std::make_unique<ChainFilter>(window);
}

void RemoveChain(QWidget* window)
{
    const auto found = filters().find(window);
    if (found == filters().end())
        return;
    // This may run inside the filter's own calls; they touch no member of it
    // after the chain has been walked.
    window->removeEventFilter(found->second.get());
    filters().erase(found);
}

} // namespace

std::map<QWidget*, CSubclassWnd*>& windowHooks()
{
    static std::map<QWidget*, CSubclassWnd*> map;
    return map;
}

CSubclassWnd::~CSubclassWnd()
{
    if (hookedWindow != nullptr)
        CSubclassWnd::AttachToWindow(nullptr);
}

bool CSubclassWnd::AttachToWindow(QWidget* window)
{
    auto& hooks = windowHooks();
    if (window != nullptr) {
        if (hookedWindow != nullptr)
            CSubclassWnd::AttachToWindow(nullptr);
        const auto found = hooks.find(window);
        nextHook = found == hooks.end() ? nullptr : found->second;
        hooks[window] = this;
        if (nextHook != nullptr) {
            previousProc = nextHook->previousProc;
        } else {
            InstallChain(window);
            previousProc = &CallOwnHandling;
        }
    } else if (hookedWindow != nullptr) {
        const auto found = hooks.find(hookedWindow);
        if (found != hooks.end() && found->second == this) {
            if (nextHook != nullptr) {
                found->second = nextHook;
            } else {
                hooks.erase(found);
                RemoveChain(hookedWindow);
            }
        } else if (found != hooks.end()) {
            for (CSubclassWnd* hook = found->second; hook != nullptr; hook = hook->nextHook) {
                if (hook->nextHook == this) {
                    hook->nextHook = nextHook;
                    break;
                }
            }
        }
        previousProc = nullptr;
        nextHook = nullptr;
    }
    hookedWindow = window;
    return true;
}

std::intptr_t CSubclassWnd::HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return PassOn(message, wParam, lParam);
}

std::intptr_t CSubclassWnd::PassOn(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (nextHook != nullptr)
        return nextHook->HandleMessage(message, wParam, lParam);
    if (previousProc != nullptr)
        return previousProc(hookedWindow, Message{message, wParam, lParam});
    return 0;
}

std::intptr_t ChainedWindowProc(QWidget* window, const Message& message)
{
    const CurrentMessageScope current(window, message);
    auto& hooks = windowHooks();
    const auto found = hooks.find(window);
    if (found == hooks.end())
        return CallOwnHandling(window, message);
    if (message.message == WM_NCDESTROY) {
        const WindowProcedure saved = found->second->previousProc;
        for (auto head = hooks.find(window); head != hooks.end(); head = hooks.find(window))
            head->second->AttachToWindow(nullptr);
        return saved != nullptr ? saved(window, message) : 0;
    }
    return found->second->HandleMessage(message.message, message.wParam, message.lParam);
}

} // namespace railvox
