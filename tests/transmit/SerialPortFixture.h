#pragma once
// A CSerialPort on the fake serial layer, with a real trace log whose lines
// the test reads back without their time stamps.
#include "FakeSerialLayer.h"

#include "diagnostics/TraceLog.h"
#include "platform/system/VersionQuery.h"
#include "transmit/CSerialPort.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace railvox::testing {

class FakeVersionQuery final : public VersionQuery {
public:
    bool ok = true;
    VersionInfo info;
    bool Query(VersionInfo& out) const override
    {
        if (ok)
            out = info;
        return ok;
    }
};

class SerialPortTest : public ::testing::Test {
protected:
    SerialPortTest()
    {
        version.info.platformId = kPlatformPosix;
        version.info.systemName = "Linux";
        version.info.release = "6.1.0";
        version.info.machine = "x86_64";
        trace.Enable(true);
    }

    PortContext Context()
    {
        PortContext context;
        context.serial = &serial;
        context.version = &version;
        context.portPath = [](int port) { return "/dev/fake" + std::to_string(port); };
        context.setPriority = [this](ThreadPriority, std::string& reason) {
            reason = priorityGranted ? "real time for the test" : "refused for the test";
            return priorityGranted;
        };
        return context;
    }

    // The standard configuration of the interface driver, on COM1.
    int ConfigureCom1(CSerialPort& port, char parity = 'N')
    {
        return port.Configure(1024, 1, 16457, parity, 8, 1, EV_RXCHAR | EV_RXFLAG | EV_TXEMPTY | EV_BREAK | EV_ERR);
    }

    // The line monitor's word on its priority, granted: in every trace, left
    // out of TraceLines.
    static constexpr const char* kGrantedPriorityLine = "Line monitor runs at real time for the test";

    // Trace lines written so far, without time stamps.
    std::vector<std::string> TraceLines() const
    {
        std::ifstream file(traceFile);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) {
            const auto dash = line.find(" - ");
            if (dash != std::string::npos)
                line = line.substr(dash + 3);
            if (!line.empty() && line != kGrantedPriorityLine)
                lines.push_back(line);
        }
        return lines;
    }

    FakeDeviceState& device() { return *serial.device; }

    FakeSerialSystem serial;
    FakeVersionQuery version;
    bool priorityGranted = true;
    std::string traceFile = "port-trace.txt";
    TraceLog trace{traceFile, "", [] { return LocalTime{}; }};
};

} // namespace railvox::testing
