#pragma once
// A chain of hooks in front of a window's own message handling. Any number of
// hook objects can be attached to one window; the hook attached last sees a
// message first and passes on what it does not swallow (PassOn) to the hook
// attached before it, and the last hook of the chain to the window's own
// handling.
//
// The chain sits in a Qt event filter (the window's replaced procedure,
// ChainedWindowProc) that is installed when the window's first hook attaches
// and removed when its last hook detaches. It carries the window messages of
// WindowMessage.h. At WM_NCDESTROY, the window's last message, every hook is
// detached before the message reaches the window; a window deleted while
// hooks are attached detaches them the same way.
//
// Hooks are attached, detached and called on the GUI thread only.
#include "platform/ui/ObjectBase.h"
#include "platform/ui/WindowMessage.h"

#include <cstdint>
#include <map>

class QWidget;

namespace railvox {

// The procedure messages go to after the last hook: the window's own handling.
using WindowProcedure = std::intptr_t (*)(QWidget* window, const Message& message);

class CSubclassWnd : public CObject {
public:
    static const RuntimeClass classCSubclassWnd;
    const RuntimeClass* GetRuntimeClass() const override { return &classCSubclassWnd; }

    CSubclassWnd() = default;
    // Detaches a hook that is still attached.
    ~CSubclassWnd() override;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // With a window: puts this hook at the front of that window's chain (a
    // hook attached elsewhere is detached from there first). With none:
    // detaches this hook from its window, if any. Answers true.
    virtual bool AttachToWindow(QWidget* window);

    // Sees each message of the hooked window; the default passes it on.
    virtual std::intptr_t HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // To the next hook of the chain, or to the window's own handling.
    std::intptr_t PassOn(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    QWidget* HookedWindow() const { return hookedWindow; }

protected:
    QWidget* hookedWindow = nullptr;
    WindowProcedure previousProc = nullptr;
    CSubclassWnd* nextHook = nullptr;

private:
    friend std::intptr_t ChainedWindowProc(QWidget* window, const Message& message);
};

// The head hook of every hooked window (the hook attached last).
std::map<QWidget*, CSubclassWnd*>& windowHooks();

// Runs a message through the window's chain as the replaced procedure does.
std::intptr_t ChainedWindowProc(QWidget* window, const Message& message);

} // namespace railvox
