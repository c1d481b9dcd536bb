#pragma once
// The decoder table and the track interface without the window: what the
// headless serve tool (and the measuring program) drive network throttles
// with. The table gets the program's start-up packets (addresses 1 to 5
// stopped and queued, then 3 once more); the interface opens one device path
// (or "virtual") and is switched on and off as the panel's buttons do.
#include "diagnostics/DebugRows.h"
#include "diagnostics/TraceLog.h"
#include "diagnostics/UserNotice.h"
#include "network/InterfacePower.h"
#include "transmit/DecoderTable.h"
#include "transmit/InterfaceDriver.h"

#include <memory>
#include <string>

namespace railvox {

class TrackHub;

class HeadlessStation {
public:
    // `hub` (may be null) sees the virtual track's bytes; it must outlive the station.
    HeadlessStation(std::string portPath, int baudIndex, TrackHub* hub = nullptr);
    ~HeadlessStation();
    HeadlessStation(const HeadlessStation&) = delete;
    HeadlessStation& operator=(const HeadlessStation&) = delete;

    // Answers whether the port opened; `why` says why not.
    bool SwitchOn(std::string& why);
    void SwitchOff() { driver_->SwitchOff(); }

    DecoderTable& Table() { return table_; }
    InterfaceDriver& Driver() { return *driver_; }
    PowerControl& Power() { return *power_; }
    int Baud() const { return baudIndex_ ? 19200 : 16457; }

private:
    class StderrNotice final : public UserNotice {
    public:
        void MessageBox(const std::string& text, const std::string& caption) override;
    };
    struct Serial; // the serial layer and what ports are made with

    int baudIndex_;
    TraceLog log_;
    NullDebugRows rows_;
    StderrNotice notice_;
    DecoderTable table_;
    std::unique_ptr<Serial> serial_;
    std::unique_ptr<InterfaceDriver> driver_;
    std::unique_ptr<InterfacePower> power_;
};

} // namespace railvox
