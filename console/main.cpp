// The program railvox: the platform's serial ports, version query and
// joysticks, handed to the application object, which runs the panel.
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/serial/TrackObserver.h"
#include "platform/system/VersionQuery.h"

#include "console/ControllerApp.h"
#include "platform/joystick/SdlJoystickService.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "usage: railvox [--help] [--version] [Qt options]\n"
    "\n"
    "Opens the Railvox control panel, which drives DCC model railways through\n"
    "this computer's serial port. Settings: ~/.config/Halvik Engineering/Railvox.ini\n"
    "\n"
    "options:\n"
    "  --help      print this help and exit\n"
    "  --version   print the program's name and version and exit\n"
    "\n"
    "Qt's own options are taken as well, e.g. -platform NAME, -style NAME, -display NAME.\n";

} // namespace

int main(int argc, char* argv[])
{
    // Answered before the window system is reached, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("railvox %s\n", RAILVOX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    QApplication qt(argc, argv);
    railvox::TrackHub track; // the Track window watches the virtual track here
    railvox::LinuxSerialSystem serial(railvox::VirtualTrackSetup{nullptr, &track, {}});
    railvox::UnameVersionQuery version;
    railvox::SdlJoystickService joysticks;
    railvox::ControllerApp app({serial, version, joysticks, &track});
    return app.InitInstance() ? qt.exec() : 0;
}
