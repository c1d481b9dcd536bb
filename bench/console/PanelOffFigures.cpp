// Measures how long the control panel's Off keeps the user-interface thread
// on the virtual track. Each round switches the interface on, lets the line
// run for a moment, then times OnInterfaceOff from its call to its return
// (the window can do nothing else meanwhile) and the time until the status
// line says the port is closed. Prints the minimum, median and maximum of
// both over all rounds.
//
// usage: panel_off_figures [--rounds N]
//
// Run it on a display (Xvfb will do) or with QT_QPA_PLATFORM=offscreen.

#include "bench/support/VirtualTrackPanel.h"
#include "console/ControlPanelDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace railvox;

namespace {

using Clock = std::chrono::steady_clock;

void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Print(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-32s min %8.3f ms  median %8.3f ms  max %8.3f ms\n", name, ms.front(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: panel_off_figures [--rounds N]\n");
            return 2;
        }
    }
    if (rounds <= 0) {
        std::fprintf(stderr, "panel_off_figures: --rounds must be above 0\n");
        return 2;
    }

    QApplication app(argc, argv);
    bench::VirtualTrackPanel rig;
    std::vector<double> held;
    std::vector<double> closed;
    {
        ControlPanelDlg panel(rig.TakeServices(), &rig.debug);
        panel.Create();
        for (int round = 0; round < rounds; ++round) {
            panel.OnInterfaceOn();
            if (!panel.View().interfaceOn) {
                std::fprintf(stderr, "panel_off_figures: the virtual track did not open: %s\n",
                             panel.View().status.toStdString().c_str());
                return 1;
            }
            RunEventLoop(200 + 7 * round); // the line runs; Off comes at another point of a packet each round
            const Clock::time_point start = Clock::now();
            panel.OnInterfaceOff();
            held.push_back(Ms(Clock::now() - start));
            while (!panel.View().status.endsWith(QStringLiteral("closed")))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            closed.push_back(Ms(Clock::now() - start));
        }
    }
    std::printf("%d rounds of Off on the virtual track (16457 baud)\n", rounds);
    Print("OnInterfaceOff keeps the UI", held);
    Print("until the status says closed", closed);
    return 0;
}
