// Measures what the Track window costs: the control panel drives the virtual
// track at the line's full rate (16457 baud, about 120 packets a second),
// first with the window closed, then with it open, showing every address and
// scrolling along. For each phase it prints the CPU time of the user-
// interface thread and of the whole process as a share of one core, and how
// late a 20 ms timer of the user-interface thread fires (how responsive the
// panel stays). With --screenshot it then writes a picture of the window.
//
// usage: track_monitor_figures [--seconds N] [--screenshot FILE.png]
//
// Run it on a display (Xvfb will do) or with QT_QPA_PLATFORM=offscreen.

#include "bench/support/VirtualTrackPanel.h"
#include "console/ControlPanelDlg.h"
#include "diagnostics/TrackMonitorWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace railvox;

namespace {

double ThreadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `seconds` and measures it.
struct Phase {
    double uiCpu = 0, processCpu = 0, wall = 0;
    std::vector<double> lateMs; // how late each 20 ms tick came
};

Phase Run(double seconds, pthread_t uiThread)
{
    Phase phase;
    QElapsedTimer wall;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        phase.lateMs.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 20.0));
        sinceTick.restart();
    });
    const double ui0 = ThreadCpuSeconds(uiThread);
    const double process0 = ProcessCpuSeconds();
    wall.start();
    sinceTick.start();
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    phase.wall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    phase.uiCpu = ThreadCpuSeconds(uiThread) - ui0;
    phase.processCpu = ProcessCpuSeconds() - process0;
    return phase;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void Print(const char* name, const Phase& phase, double packetsPerSecond)
{
    std::printf("%-14s %6.1f s  UI thread %5.2f %% of a core  process %5.2f %%  timer late p50 %5.2f ms, p99 %5.2f ms, "
                "max %6.2f ms",
                name, phase.wall, 100 * phase.uiCpu / phase.wall, 100 * phase.processCpu / phase.wall,
                Percentile(phase.lateMs, 0.5), Percentile(phase.lateMs, 0.99), Percentile(phase.lateMs, 1.0));
    if (packetsPerSecond > 0)
        std::printf("  %.1f packets/s shown", packetsPerSecond);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 20;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: track_monitor_figures [--seconds N] [--screenshot FILE.png]\n");
            return 2;
        }
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "track_monitor_figures: --seconds must be above 0\n");
        return 2;
    }

    QApplication app(argc, argv);
    bench::VirtualTrackPanel rig;
    const pthread_t uiThread = pthread_self();
    {
        ControlPanelDlg panel(rig.TakeServices(), &rig.debug);
        panel.Create();
        panel.OnInterfaceOn();
        DecoderTable& table = *panel.Table();
        table.SetSpeed(3, 12);
        table.QueuePacket(3, PacketKind::Speed);
        table.SetFunction(3, 1, 1);
        table.QueuePacket(3, PacketKind::Lights);
        table.SetAccessory(5, 0);

        Run(1, uiThread); // the line settles
        const Phase closed = Run(seconds, uiThread);

        panel.OnSysCommand(ControlPanelDlg::kCommandTrackMonitor, 0);
        TrackMonitorWindow& window = *panel.TrackMonitor();
        window.SetFilterChoice(TrackMonitorWindow::FilterChoice::All);
        window.resize(720, 520);
        Run(1, uiThread);
        const std::uint64_t seen0 = window.Model().Seen();
        const Phase open = Run(seconds, uiThread);
        const double rate = static_cast<double>(window.Model().Seen() - seen0) / open.wall;

        Print("window closed", closed, 0);
        Print("window open", open, rate);
        std::printf("the window adds %.2f %% of a core on the UI thread, %.2f %% in the process\n",
                    100 * (open.uiCpu / open.wall - closed.uiCpu / closed.wall),
                    100 * (open.processCpu / open.wall - closed.processCpu / closed.wall));

        if (!screenshot.empty()) {
            // A gap in the line and a few more actions, for the picture.
            panel.OnInterfaceOff();
            Run(1.5, uiThread);
            panel.OnInterfaceOn();
            table.SetSpeed(3, 20);
            table.QueuePacket(3, PacketKind::Speed);
            table.SetAccessory(5, 1);
            Run(3, uiThread);
            window.Update();
            window.View()->scrollToBottom();
            Run(0.3, uiThread);
            if (!window.grab().save(QString::fromStdString(screenshot))) {
                std::fprintf(stderr, "track_monitor_figures: cannot write %s\n", screenshot.c_str());
                return 1;
            }
        }
        panel.OnInterfaceOff();
    }
    return 0;
}
