#include "RunSignalTool.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace railvox::testing {

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

ToolRun RunSignalTool(const std::vector<std::string>& args, const std::string& input)
{
    return RunProgram(RAILVOX_SIGNAL, args, input);
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    static int runs = 0;
    const std::string stem = "signal-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++);
    const std::string inPath = stem + ".in", outPath = stem + ".out", errPath = stem + ".err";
    {
        std::ofstream in(inPath, std::ios::binary);
        in << input;
    }
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int raw = 0;
        pid_t waited = -1;
        do {
            waited = ::waitpid(pid, &raw, 0);
        } while (waited < 0 && errno == EINTR);
        run.status = waited == pid && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    ::unlink(inPath.c_str());
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
}

} // namespace railvox::testing
