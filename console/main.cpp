// The program railvox: the platform's serial ports, version query and
// joysticks, handed to the application object, which runs the panel.
// The serial headers come before any Qt header (they name a parameter
// "signals", which Qt defines as a keyword).
#include "platform/serial/LinuxSerialSystem.h"
#include "platform/system/VersionQuery.h"

#include "console/ControllerApp.h"
#include "platform/joystick/SdlJoystickService.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    railvox::LinuxSerialSystem serial;
    railvox::UnameVersionQuery version;
    railvox::SdlJoystickService joysticks;
    railvox::ControllerApp app({serial, version, joysticks});
    return app.InitInstance() ? qt.exec() : 0;
}
