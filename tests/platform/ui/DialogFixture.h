#pragma once
// A sample dialog for the toolkit tests: its template holds one control of
// each kind the program's templates use, and the dialog records what reaches
// its hooks.
#include "platform/ui/ControlAttachment.h"
#include "platform/ui/Dialog.h"
#include "tests/platform/ui/GuiTestApp.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace railvox::test {

inline DialogTemplate SampleTemplate(bool systemMenu = true, bool defaultHidden = false)
{
    QByteArray json = R"({
      "id": 900, "caption": "Sample", "font": {"face": "MS Sans Serif", "points": 8},
      "rect": [0, 0, 200, 150], "style": ["popup", "caption", "visible" SYSMENU],
      "controls": [
        {"id": 1, "kind": "defpushbutton", "text": "OK", "rect": [10, 120, 50, 14], "style": ["tabstop" HIDDEN]},
        {"id": 2, "kind": "pushbutton", "text": "Cancel", "rect": [65, 120, 50, 14], "style": ["tabstop"]},
        {"id": 1018, "kind": "autoradiobutton", "text": "Comm 1", "rect": [20, 15, 41, 10], "style": ["group", "tabstop"]},
        {"id": 1019, "kind": "autoradiobutton", "text": "Comm 2", "rect": [20, 25, 41, 10]},
        {"id": 1020, "kind": "autoradiobutton", "text": "Comm 3", "rect": [20, 35, 41, 10]},
        {"id": -1, "kind": "groupbox", "text": "Serial Port", "rect": [10, 5, 60, 55]},
        {"id": 1022, "kind": "autoradiobutton", "text": "16457", "rect": [95, 15, 34, 10], "style": ["group"]},
        {"id": 1023, "kind": "autoradiobutton", "text": "19200", "rect": [95, 25, 34, 10]},
        {"id": 1000, "kind": "combobox", "rect": [55, 70, 40, 230], "style": ["vscroll", "tabstop"]},
        {"id": 1013, "kind": "slider", "text": "Slider1", "rect": [150, 10, 25, 110],
         "style": ["vertical", "ticksboth", "autoticks", "border", "tabstop"]},
        {"id": 1006, "kind": "ltext", "text": "00", "rect": [15, 90, 15, 8]},
        {"id": 1005, "kind": "pushbutton", "text": "F1", "rect": [15, 100, 15, 14], "style": ["ownerdraw"]}
      ]})";
    json.replace("SYSMENU", systemMenu ? ", \"sysmenu\"" : "");
    json.replace("HIDDEN", defaultHidden ? ", \"hidden\", \"disabled\"" : "");
    auto parsed = ParseDialogTemplate(json);
    return parsed ? *parsed : DialogTemplate{};
}

// Counts how often it was attached.
class CountingAttachment : public ControlAttachment {
public:
    int attaches = 0;

protected:
    void PreSubclassWindow() override { ++attaches; }
};

class ManualTimers final : public TimerSource {
public:
    void Start(int id, std::chrono::milliseconds period, std::function<void()> tick) override
    {
        running[id] = {period, std::move(tick)};
    }
    bool Stop(int id) override { return running.erase(id) > 0; }
    void Fire(int id)
    {
        auto found = running.find(id);
        if (found != running.end())
            found->second.second();
    }
    std::map<int, std::pair<std::chrono::milliseconds, std::function<void()>>> running;
};

class SampleDialog : public Dialog {
public:
    explicit SampleDialog(DialogTemplate t = SampleTemplate()) : Dialog(std::move(t)) {}

    std::vector<std::string> calls;
    std::vector<Message> preFiltered;
    unsigned swallow = 0; // a message number the pre-filter takes
    std::vector<int> ticks;
    std::vector<std::pair<int, int>> scrolls; // code, position
    std::vector<unsigned> sysCommands;
    CountingAttachment button;
    int comIndex = 1;
    int baudIndex = 7;

    bool OnInitDialog() override
    {
        calls.push_back("init");
        return Dialog::OnInitDialog();
    }
    void DoDataExchange(DataExchange& dx) override
    {
        DDX_Control(dx, 1005, button);
        DDX_Radio(dx, 1018, comIndex);
        DDX_Radio(dx, 1022, baudIndex);
    }
    bool PreTranslateMessage(const Message& m) override
    {
        preFiltered.push_back(m);
        return swallow != 0 && m.message == swallow;
    }
    void OnOK() override
    {
        calls.push_back("ok");
        Dialog::OnOK();
    }
    void OnCancel() override
    {
        calls.push_back("cancel");
        Dialog::OnCancel();
    }
    void OnTimer(int id) override { ticks.push_back(id); }
    void OnVScroll(int code, int position, QWidget*) override { scrolls.emplace_back(code, position); }
    void OnSysCommand(unsigned id, std::intptr_t lParam) override
    {
        sysCommands.push_back(id);
        Dialog::OnSysCommand(id, lParam);
    }
    void OnDestroy() override { calls.push_back("destroy"); }
};

} // namespace railvox::test
