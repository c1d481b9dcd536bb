// A separate process for the settings tests: writes or reads one value and
// prints what it read, so that values are seen as a fresh run sees them.
//   settings_probe FILE write-int SECTION KEY VALUE
//   settings_probe FILE write-string SECTION KEY TEXT
//   settings_probe FILE get-int SECTION KEY DEFAULT
//   settings_probe FILE get-string SECTION KEY DEFAULT
//   settings_probe FILE problem-then-write SECTION KEY VALUE
//     prints the store's problem, then writes the integer and prints
//     "written" or "refused"
#include "platform/settings/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: settings_probe FILE write-int|write-string|get-int|get-string SECTION KEY VALUE\n");
        return 2;
    }
    const std::string file = argv[1] == std::string("-") ? std::string() : argv[1];
    railvox::SettingsStore store = file.empty() ? railvox::SettingsStore() : railvox::SettingsStore(file);
    const std::string command = argv[2];
    if (command == "write-int") {
        return store.WriteProfileInt(argv[3], argv[4], std::atoi(argv[5])) ? 0 : 1;
    }
    if (command == "write-string") {
        return store.WriteProfileString(argv[3], argv[4], argv[5]) ? 0 : 1;
    }
    if (command == "get-int") {
        std::printf("%d", store.GetProfileInt(argv[3], argv[4], std::atoi(argv[5])));
        return 0;
    }
    if (command == "get-string") {
        std::printf("%s", store.GetProfileString(argv[3], argv[4], argv[5]).c_str());
        return 0;
    }
    if (command == "problem-then-write") {
        std::printf("%s\n", store.Problem().c_str());
        std::printf("%s", store.WriteProfileInt(argv[3], argv[4], std::atoi(argv[5])) ? "written" : "refused");
        return 0;
    }
    std::fprintf(stderr, "settings_probe: unknown command %s\n", command.c_str());
    return 2;
}
