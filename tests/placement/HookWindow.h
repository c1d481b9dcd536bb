#pragma once
// A window that records the messages reaching its own handling, and a hook
// that records what it sees, for the hook-chain tests.
#include "placement/CSubclassWnd.h"
#include "platform/ui/WindowMessage.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <QEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace railvox::test {

// Put first among a fixture's members: the application exists before any widget.
struct GuiAppFirst {
    GuiAppFirst() { GuiTestApp(); }
};

class HookWindow : public QWidget {
public:
    std::vector<std::string>* log = nullptr;
    std::vector<unsigned> own; // messages that reached the window's own handling
    std::intptr_t answer = 1000;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == MessageEvent::EventType()) {
            auto* m = static_cast<MessageEvent*>(e);
            own.push_back(m->message.message);
            if (log != nullptr)
                log->push_back("window");
            m->result = answer;
            return true;
        }
        return QWidget::event(e);
    }
};

class RecordingHook : public CSubclassWnd {
public:
    RecordingHook(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    unsigned swallow = 0;
    std::intptr_t HandleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        log_.push_back(name_);
        if (swallow != 0 && message == swallow)
            return 7;
        return PassOn(message, wParam, lParam);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

} // namespace railvox::test
