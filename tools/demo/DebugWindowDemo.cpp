// Opens the debug window and builds a few packets through real decoder
// records, one every --step milliseconds, so that the window shows their
// track bytes as the program would. Settings and the trace file go to a
// temporary folder: the demo leaves the operator's own settings alone.
//
//   railvox-debug-window-demo [--step MS] [--quit-after MS]
//
// Without --quit-after it runs until interrupted.
#include "decoders/Decoder.h"
#include "diagnostics/DebugWindow.h"
#include "diagnostics/MessageBoxNotice.h"
#include "diagnostics/TraceLog.h"
#include "platform/settings/SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool ReadMilliseconds(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 3600000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int step = 1500;
    int quitAfter = -1;
    for (int i = 1; i < argc; ++i) {
        const bool known = std::strcmp(argv[i], "--step") == 0 || std::strcmp(argv[i], "--quit-after") == 0;
        if (!known || i + 1 >= argc || !ReadMilliseconds(argv[i + 1], std::strcmp(argv[i], "--step") == 0 ? step : quitAfter)) {
            std::fprintf(stderr, "usage: railvox-debug-window-demo [--step MS] [--quit-after MS]\n");
            return 2;
        }
        ++i;
    }

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "railvox-debug-window-demo: no temporary folder: %s\n",
                     folder.errorString().toLocal8Bit().constData());
        return 1;
    }
    railvox::SettingsStore store(folder.filePath("settings.ini").toStdString());
    railvox::TraceLog trace(folder.filePath("RailvoxTrace.rtf").toStdString(), "1.1");
    railvox::DebugWindow window(store);
    railvox::MessageBoxNotice notice(&window);
    window.Create();

    railvox::Decoder loco3(window, 3, trace, notice);
    railvox::Decoder loco10239(window, 10239, trace, notice);
    railvox::Decoder turnout5(window, 5, trace, notice);
    const std::vector<std::function<void()>> packets = {
        [&] { loco3.SetSpeed(12); }, // 28 steps: 03 77 74
        [&] { loco3.SetFunction(1, 1); }, // FL on
        [&] { turnout5.BuildAccessoryPacket(0); },
        [&] { loco10239.SetSpeedMode(2); },
        [&] { loco10239.SetSpeed(100); }, // long address, 128 steps: five bytes
    };
    std::size_t next = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < packets.size())
            packets[next++]();
        if (next == packets.size())
            timer.stop();
    });
    packets[next++]();
    timer.start(step);
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int result = app.exec();
    window.DestroyWindow();
    return result;
}
