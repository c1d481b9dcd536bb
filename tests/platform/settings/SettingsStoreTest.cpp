#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace railvox {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

struct ProbeResult {
    int status;
    std::string output;
};

// Runs the probe in a process of its own.
ProbeResult Probe(const std::vector<std::string>& args) {
    std::string command = Quote(SETTINGS_PROBE);
    for (const auto& a : args) {
        command += " " + Quote(a);
    }
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, {}};
    }
    std::string output;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    const int raw = ::pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "Railvox.ini").string();
    }
    void WriteFile(const std::string& text) {
        std::ofstream out(path_, std::ios::binary);
        out << text;
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsStoreTest, MissingFileGivesTheDefaults) {
    const SettingsStore store(path_);
    EXPECT_EQ(store.GetProfileInt("Interface", "com", 0), 0);
    EXPECT_EQ(store.GetProfileInt("Interface", "baud", 7), 7);
    EXPECT_EQ(store.GetProfileString("Settings", "MainWndPos", ""), "");
    EXPECT_EQ(store.GetProfileString("Settings", "DebugDlg", "none"), "none");
    EXPECT_FALSE(fs::exists(path_)) << "reading creates no file";
}

TEST_F(SettingsStoreTest, ValuesRoundTripInOneProcess) {
    SettingsStore store(path_);
    ASSERT_TRUE(store.WriteProfileInt("Interface", "com", 3));
    ASSERT_TRUE(store.WriteProfileInt("Interface", "version", -2147483647 - 1));
    const std::string placement = "0,1,-32000,-32000,-1,-1,10,20,410,320";
    const std::string awkward = "100% \"quoted\" ; [not a section] = x\\y ünïcode";
    ASSERT_TRUE(store.WriteProfileString("Settings", "MainWndPos", placement));
    ASSERT_TRUE(store.WriteProfileString("Settings", "DebugDlg", awkward));
    ASSERT_TRUE(store.WriteProfileString("Settings", "RailvoxDlg", ""));
    EXPECT_EQ(store.GetProfileInt("Interface", "com", 0), 3);
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 0), -2147483647 - 1);
    EXPECT_EQ(store.GetProfileString("Settings", "MainWndPos", "x"), placement);
    EXPECT_EQ(store.GetProfileString("Settings", "DebugDlg", "x"), awkward);
    EXPECT_EQ(store.GetProfileString("Settings", "RailvoxDlg", "x"), "");
    // Sections keep keys apart.
    EXPECT_EQ(store.GetProfileInt("Settings", "com", 9), 9);
}

TEST_F(SettingsStoreTest, ValuesSurviveIntoOtherProcesses) {
    const std::string placement = "0,1,-1,-1,-1,-1,100,120,500,400";
    ASSERT_EQ(Probe({path_, "write-int", "Interface", "com", "3"}).status, 0);
    ASSERT_EQ(Probe({path_, "write-int", "Interface", "baud", "1"}).status, 0);
    ASSERT_EQ(Probe({path_, "write-int", "Interface", "version", "15"}).status, 0);
    ASSERT_EQ(Probe({path_, "write-string", "Settings", "MainWndPos", placement}).status, 0);

    // Another process: integers come back as text and are converted.
    EXPECT_EQ(Probe({path_, "get-int", "Interface", "com", "0"}).output, "3");
    EXPECT_EQ(Probe({path_, "get-int", "Interface", "version", "0"}).output, "15");
    EXPECT_EQ(Probe({path_, "get-int", "Interface", "missing", "-5"}).output, "-5");
    EXPECT_EQ(Probe({path_, "get-string", "Settings", "MainWndPos", ""}).output, placement);
    EXPECT_EQ(Probe({path_, "get-string", "Interface", "version", ""}).output, "15");

    // And this process, which never touched the file before.
    const SettingsStore store(path_);
    EXPECT_EQ(store.GetProfileInt("Interface", "baud", 0), 1);
    EXPECT_EQ(store.GetProfileString("Settings", "MainWndPos", ""), placement);
}

TEST_F(SettingsStoreTest, WrongKindsGiveTheDefault) {
    WriteFile(
        "[Interface]\n"
        "com=abc\n"
        "baud=1.5\n"
        "version=99999999999\n"
        "port1=\n"
        "port2= 2 \n"
        "[Settings]\n"
        "MainWndPos=1,2,3\n"
        "DebugDlg=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18)\n");
    const SettingsStore store(path_);
    EXPECT_EQ(store.GetProfileInt("Interface", "com", 4), 4);
    EXPECT_EQ(store.GetProfileInt("Interface", "baud", 4), 4);
    EXPECT_EQ(store.GetProfileInt("Interface", "version", 4), 4);
    EXPECT_EQ(store.GetProfileInt("Interface", "port1", 4), 4);
    EXPECT_EQ(store.GetProfileInt("Interface", "port2", 4), 2);
    EXPECT_EQ(store.GetProfileInt("Settings", "MainWndPos", 4), 4);
    EXPECT_EQ(store.GetProfileString("Settings", "MainWndPos", ""), "1,2,3") << "hand-written commas";
    EXPECT_EQ(store.GetProfileString("Settings", "DebugDlg", "dflt"), "dflt");
}

TEST_F(SettingsStoreTest, UnreadableOrBrokenFilesGiveDefaultsAndAreNotOverwritten) {
    // A folder where the file should be cannot be read, whoever runs the test.
    fs::create_directory(path_);
    SettingsStore blocked(path_);
    EXPECT_EQ(blocked.GetProfileInt("Interface", "com", 2), 2);
    EXPECT_EQ(blocked.GetProfileString("Settings", "MainWndPos", "d"), "d");
    EXPECT_FALSE(blocked.WriteProfileInt("Interface", "com", 1));
    EXPECT_FALSE(blocked.WriteProfileString("Settings", "MainWndPos", "x"));
    fs::remove(path_);

    std::string garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 37) & 0xFF);
    }
    const std::vector<std::string> brokenFiles = {
        garbage,
        "[Interface]\ncom=2\n[bad\nfoo\n=x\n",
    };
    for (const std::string& content : brokenFiles) {
        WriteFile(content);
        SettingsStore broken(path_);
        EXPECT_EQ(broken.GetProfileString("Settings", "MainWndPos", "d"), "d");
        EXPECT_FALSE(broken.WriteProfileInt("Interface", "baud", 1));
        EXPECT_FALSE(broken.WriteProfileString("Settings", "DebugDlg", "x"));
        std::ifstream in(path_, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << "the file is kept as it was";
    }
}

TEST_F(SettingsStoreTest, FailedWritesAnswerFalse) {
    WriteFile("not a folder");
    SettingsStore store(path_ + "/Railvox.ini"); // its folder is a plain file
    EXPECT_FALSE(store.WriteProfileInt("Interface", "com", 1));
    EXPECT_FALSE(store.WriteProfileString("Settings", "DebugDlg", "x"));
    EXPECT_EQ(Probe({path_ + "/Railvox.ini", "get-int", "Interface", "com", "0"}).output, "0");
}

TEST_F(SettingsStoreTest, DefaultStoreLivesInTheUsersConfigurationFolder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr) << "the test runner gives every test its own configuration folder";
    const SettingsStore store;
    EXPECT_EQ(fs::path(store.FilePath()), fs::path(config) / "Halvik Engineering" / "Railvox.ini");
    fs::remove(store.FilePath());
    SettingsStore writer;
    ASSERT_TRUE(writer.WriteProfileInt("Interface", "baud", 1));
    EXPECT_EQ(Probe({"-", "get-int", "Interface", "baud", "0"}).output, "1");
}

} // namespace
} // namespace railvox
