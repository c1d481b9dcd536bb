#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace railvox {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& arg)
{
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

// Runs the probe in a process of its own; `prefix` runs it through another
// program first (a time limit, another user).
ProbeResult Probe(const std::vector<std::string>& args, const std::string& prefix = {})
{
    std::string command = prefix + Quote(SETTINGS_PROBE);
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
    void SetUp() override
    {
        dir_ = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "Railvox.ini").string();
    }
    void WriteFile(const std::string& text)
    {
        std::ofstream out(path_, std::ios::binary);
        out << text;
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsStoreTest, MissingFileGivesTheDefaults)
{
    const SettingsStore store(path_);
    EXPECT_EQ(store.GetProfileInt("Interface", "com", 0), 0);
    EXPECT_EQ(store.GetProfileInt("Interface", "baud", 7), 7);
    EXPECT_EQ(store.GetProfileString("Settings", "MainWndPos", ""), "");
    EXPECT_EQ(store.GetProfileString("Settings", "DebugDlg", "none"), "none");
    EXPECT_FALSE(fs::exists(path_)) << "reading creates no file";
}

TEST_F(SettingsStoreTest, ValuesRoundTripInOneProcess)
{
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

TEST_F(SettingsStoreTest, ValuesSurviveIntoOtherProcesses)
{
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

TEST_F(SettingsStoreTest, WrongKindsGiveTheDefault)
{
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

TEST_F(SettingsStoreTest, UnreadableOrBrokenFilesGiveDefaultsAndAreNotOverwritten)
{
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

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths that are no settings file, or one the user may not read or write.
// Each is tried in a process of its own as an ordinary user (as nobody when
// the test runs as root, which may read and write anything) and, for the
// kinds of file that do not depend on permissions, as the test's own user:
// the store must come back at once, name the path and the reason, refuse to
// write and leave whatever is there as it was.
TEST_F(SettingsStoreTest, PathsThatAreNoUsableFileAreReportedAndLeftAlone)
{
    const bool root = ::geteuid() == 0;
    const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // A checkout in a folder only root may enter (root's home) keeps the
    // ordinary user from the probe and the test's files: those rows cannot run.
    const bool userReaches =
        !root || std::system((asUser + "test -x " + Quote(SETTINGS_PROBE) + " -a -x " + Quote(dir_.string())).c_str()) == 0;
    if (!userReaches) {
        std::cout << "ordinary-user cases left out: user 65534 cannot reach " << dir_ << "\n";
    }
    const std::string kept = "[Interface]\ncom=2\n";
    struct Case {
        const char* name;
        void (*make)(const std::string& path, const std::string& kept);
        const char* reason;
        bool permissions; // only an ordinary user sees the fault
    };
    const Case cases[] = {
        {"named pipe", [](const std::string& p, const std::string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         "named pipe (FIFO), not a regular file", false},
        {"link to a device node",
         [](const std::string& p, const std::string&) {
             // A node of the null device's numbers where root may make one,
             // so that nothing of the system's is at stake.
             const std::string node = fs::path(p).parent_path() / "node";
             const bool made = ::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
             fs::create_symlink(made ? node : "/dev/null", p);
         },
         "character device, not a regular file", false},
        {"folder", [](const std::string& p, const std::string&) { fs::create_directory(p); },
         "folder, not a regular file", false},
        {"link to nothing", [](const std::string& p, const std::string&) { fs::create_symlink("gone.ini", p); },
         "link whose target does not exist", false},
        {"garbage",
         [](const std::string& p, const std::string&) {
             std::ofstream(p, std::ios::binary) << "[Interface]\ncom=2\n[bad\n\x01\x02=\n";
         },
         "not a settings file", false},
        {"unreadable",
         [](const std::string& p, const std::string& k) {
             std::ofstream(p, std::ios::binary) << k;
             fs::permissions(p, fs::perms::none);
         },
         "cannot read its settings from", true},
        {"read-only",
         [](const std::string& p, const std::string& k) {
             std::ofstream(p, std::ios::binary) << k;
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "cannot save its settings to", true},
    };
    for (const Case& c : cases) {
        for (const bool ordinary : {true, false}) {
            if ((!ordinary && (c.permissions || !root)) || (ordinary && !userReaches)) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (ordinary ? ", ordinary user" : ", root"));
            const fs::path folder = dir_ / (std::string(c.name) + (ordinary ? "-user" : "-root"));
            fs::create_directories(folder);
            const std::string path = (folder / "Railvox.ini").string();
            c.make(path, kept);
            if (ordinary && root) {
                ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                ::lchown(path.c_str(), 65534, 65534);
            }
            struct stat before {};
            ASSERT_EQ(::lstat(path.c_str(), &before), 0);
            const std::string target = fs::is_symlink(path) ? fs::read_symlink(path).string() : std::string();

            // A pipe opened for reading would wait for a writer for ever.
            const ProbeResult run = Probe({path, "problem-then-write", "Interface", "baud", "1"},
                                          "timeout -s KILL 20 " + (ordinary ? asUser : std::string()));
            EXPECT_EQ(run.status, 0) << "the probe hung or failed: " << run.output;
            EXPECT_THAT(run.output, ::testing::HasSubstr(path + ": "));
            EXPECT_THAT(run.output, ::testing::HasSubstr(c.reason));
            EXPECT_THAT(run.output, ::testing::EndsWith("\nrefused"));

            struct stat after {};
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode) << "still what it was";
            EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
            if (!target.empty()) {
                EXPECT_EQ(fs::read_symlink(path).string(), target);
                struct stat node {};
                if (::stat(path.c_str(), &node) == 0) {
                    EXPECT_TRUE(S_ISCHR(node.st_mode)) << "the device node is still one";
                }
            }
            if (S_ISREG(before.st_mode) && c.permissions) {
                // An ordinary user running the test lets itself read the file back.
                if (!root) {
                    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
                }
                EXPECT_EQ(Contents(path), kept);
            }
        }
    }

    // Read-only, the values are still read.
    if (userReaches) {
        const fs::path folder = dir_ / "read-only-user";
        EXPECT_EQ(Probe({(folder / "Railvox.ini").string(), "get-int", "Interface", "com", "0"}, asUser).output, "2");
    }
}

TEST_F(SettingsStoreTest, UsableFilesAndLinksToThemHaveNoProblem)
{
    WriteFile("[Interface]\ncom=2\n");
    const std::string link = (dir_ / "link.ini").string();
    fs::create_symlink(path_, link);
    for (const std::string& p : {path_, link, (dir_ / "new" / "folder" / "Railvox.ini").string()}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(Probe({p, "problem-then-write", "Interface", "baud", "1"}).output, "\nwritten");
    }
    EXPECT_TRUE(fs::is_symlink(link)) << "written through the link";
    EXPECT_EQ(Contents(path_), "[Interface]\nbaud=1\ncom=2\n");
}

TEST_F(SettingsStoreTest, FailedWritesAnswerFalse)
{
    WriteFile("not a folder");
    SettingsStore store(path_ + "/Railvox.ini"); // its folder is a plain file
    EXPECT_FALSE(store.WriteProfileInt("Interface", "com", 1));
    EXPECT_FALSE(store.WriteProfileString("Settings", "DebugDlg", "x"));
    EXPECT_EQ(Probe({path_ + "/Railvox.ini", "get-int", "Interface", "com", "0"}).output, "0");
}

TEST_F(SettingsStoreTest, DefaultStoreLivesInTheUsersConfigurationFolder)
{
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
