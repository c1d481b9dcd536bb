// railvox-signal: checks and produces the DCC track signal from the command
// line, with Railvox's own encoder and decoders.
//
// Adding a command: write XxxCommand.cpp that defines
//     extern const SignalCommand XxxCommand{"xxx", "ARGS", "summary", RunXxx};
// add the file to CMakeLists.txt, and add one line to the table below.
#include "tools/signal/SignalCommand.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace railvox::signal {

extern const SignalCommand EncodeCommand;
extern const SignalCommand DecodeCommand;
extern const SignalCommand PacketCommand;
extern const SignalCommand ServeCommand;
extern const SignalCommand MonitorCommand;
extern const SignalCommand DriveCommand;

namespace {

// The commands, in the order the usage lists them.
const SignalCommand* const Commands[] = {
    &EncodeCommand,
    &DecodeCommand,
    &PacketCommand,
    &ServeCommand,
    &MonitorCommand,
    &DriveCommand,
};

void PrintUsage(std::ostream& out)
{
    out << "usage: railvox-signal COMMAND [ARGS]\n\ncommands:\n";
    for (const SignalCommand* command : Commands) {
        out << "  " << command->name << ' ' << command->usage << "\n      " << command->summary << '\n';
    }
    out << "\noptions:\n"
           "  --help      print this help and exit\n"
           "  --version   print the program's name and version and exit\n";
}

const SignalCommand* FindCommand(const std::string& name)
{
    for (const SignalCommand* command : Commands) {
        if (name == command->name) {
            return command;
        }
    }
    return nullptr;
}

} // namespace

int Main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "railvox-signal: no COMMAND given\n";
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(std::cout);
        return ExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "railvox-signal " << RAILVOX_VERSION << '\n';
        return ExitOk;
    }
    const SignalCommand* command = FindCommand(args[0]);
    if (command == nullptr) {
        std::cerr << "railvox-signal: unknown command '" << args[0] << "'\n";
        PrintUsage(std::cerr);
        return ExitUsage;
    }
    CommandContext context{{args.begin() + 1, args.end()}, std::cin, std::cout, std::cerr};
    try {
        const int status = command->run(context);
        std::cout.flush();
        return status;
    } catch (const UsageError& error) {
        std::cout.flush();
        std::cerr << "railvox-signal " << command->name << ": " << error.what() << '\n'
                  << "usage: railvox-signal " << command->name << ' ' << command->usage << '\n';
        return ExitUsage;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "railvox-signal " << command->name << ": " << error.what() << '\n';
        return ExitFailed;
    }
}

} // namespace railvox::signal

int main(int argc, char** argv)
{
    return railvox::signal::Main(argc, argv);
}
