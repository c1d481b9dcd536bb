#pragma once
// The application object: names the settings root, keeps the modeless debug
// window open for the whole run and runs the control panel modally. The
// program ends when the panel closes; SIGINT and SIGTERM close it as the
// operator would.
#include "platform/ui/Application.h"

namespace railvox {

class JoystickService;
class SerialSystem;
class TrackHub;
class VersionQuery;

class ControllerApp : public Application {
public:
    // The platform the panel's ports and joysticks come from; all must
    // outlive the run.
    struct Platform {
        SerialSystem& serial;
        const VersionQuery& version;
        JoystickService& joysticks;
        // The virtual track's observers (the Track window listens there); may be null.
        TrackHub* trackHub = nullptr;
    };

    explicit ControllerApp(Platform platform) : platform_(platform) {}

    // Runs the whole program; answers false, so the application ends after it.
    bool InitInstance() override;

private:
    Platform platform_;
};

} // namespace railvox
