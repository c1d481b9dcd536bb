// SIGINT and SIGTERM: the handler's byte reaches the callback on the event
// loop, and the program itself, sent SIGTERM, closes as the operator's close
// does (settings written, a normal exit).
#include "console/TerminationSignals.h"
#include "platform/settings/SettingsStore.h"

#include "tests/platform/ui/GuiTestApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <vector>

#include <sys/stat.h>

namespace railvox::test {
namespace {

TEST(TerminationSignals, EachSignalReachesTheCallbackOnTheEventLoopNotInTheHandler)
{
    GuiTestApp();
    std::vector<int> seen;
    {
        TerminationSignals termination([&](int signal) { seen.push_back(signal); });
        ASSERT_TRUE(termination.IsActive());
        TerminationSignals second([&](int) { seen.push_back(-1); });
        EXPECT_FALSE(second.IsActive()); // one per process
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(seen.empty()); // nothing ran inside the handler
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));
    }
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
    // The previous handler is back.
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// Runs the program with its own home and settings folder.
class ProgramRun : public ::testing::Test {
protected:
    void Start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", home.path());
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(RAILVOX_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
        // The trace file is made by the panel, after the signal handlers are in place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(home.filePath("RailvoxTrace.rtf")); }, 20000));
    }
    SettingsStore Settings() const
    {
        return SettingsStore(home.filePath("config/Halvik Engineering/Railvox.ini").toStdString());
    }
    ~ProgramRun() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }

    QTemporaryDir home;
    QProcess program;
};

TEST_F(ProgramRun, TerminateAndInterruptCloseAsTheOperatorDoes)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QFile::remove(home.filePath("config/Halvik Engineering/Railvox.ini"));
        QFile::remove(home.filePath("RailvoxTrace.rtf"));
        Start();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const SettingsStore settings = Settings();
        EXPECT_EQ(settings.GetProfileInt("Interface", "version", 0), 15);
        EXPECT_FALSE(settings.GetProfileString("Settings", "RailvoxDlg", "").empty());
        EXPECT_FALSE(settings.GetProfileString("Settings", "MainWndPos", "").empty());
        EXPECT_FALSE(settings.GetProfileString("Settings", "DebugDlg", "").empty());
    }
}

TEST_F(ProgramRun, SettingsPathThatIsANamedPipeNeitherHangsTheStartNorIsTouched)
{
    const QString folder = home.filePath("config/Halvik Engineering");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string pipe = (folder + "/Railvox.ini").toStdString();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Start();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
} // namespace railvox::test
